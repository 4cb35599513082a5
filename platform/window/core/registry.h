#pragma once
// The table of live windows by handle, and the desktop-wide state around them:
// the stacking of top-level windows, focus, activation and capture.
#include <memory>

#include "platform/window/core/window_record.h"

namespace wm {

// nullptr for a handle that is not, or no longer, a window.
Window* Find(HWND hwnd);
// Gives the window a handle that was never used before and keeps it.
HWND Adopt(std::unique_ptr<Window> window);
void Forget(HWND hwnd);

// Top-level windows from the bottom of the stack to the top.
std::vector<HWND>& TopLevelStack();
void RaiseTopLevel(HWND hwnd);
HWND TopLevelOf(HWND hwnd);  // climbs parents; the window itself when it is top-level
HWND TopLevelOfNative(screen::NativeId native);

struct Desktop {
  screen::Screen* screen = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HCURSOR cursor = nullptr;
};
Desktop& TheDesktop();

// A window and every visible, living ancestor: what can be seen or hit.
bool IsShownAndAlive(HWND hwnd);

}  // namespace wm
