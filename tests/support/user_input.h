#pragma once
// Input as a user gives it, queued on the headless screen; the next message
// loop takes it (PumpMessages, or the loop of a modal dialog).
#include <string_view>

#include "platform/screen/screen.h"
#include "platform/window/win_types.h"

namespace testsupport {

inline constexpr screen::Modifiers kShift{true, false, false};
inline constexpr screen::Modifiers kCtrl{false, true, false};
inline constexpr screen::Modifiers kAlt{false, false, true};

// Keys and text go to the window that has the keyboard, as they would.
void PressKey(unsigned vk, screen::Modifiers mods = {});
void TypeText(std::string_view utf8);
// Where the user points: a window's client coordinates, found on the screen.
void ClickAt(HWND hwnd, int x, int y, screen::Modifiers mods = {});
void ClickControl(HWND control);  // in its middle
void DoubleClickControl(HWND control);
void DoubleClickAt(HWND hwnd, int x, int y);
// The middle button, which pastes the desktop's primary selection.
void MiddleClickAt(HWND hwnd, int x, int y);
void DragAcross(HWND hwnd, int from_x, int to_x, int y);  // press, move, release
void WheelAt(HWND hwnd, int x, int y, int steps);

}  // namespace testsupport
