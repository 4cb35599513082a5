#pragma once
// How a button is pressed, shared by the push button and the radio button:
// the left mouse button pressed on it and released over it, or the space bar
// pressed and released while it has the focus. The state lives in the first
// window extra bytes of the class.
#include "platform/window/win_types.h"

constexpr int kPressStateIndex = 0;
constexpr int kPressStateBytes = sizeof(LONG);

enum class Press {
  NotMine,    // the message is not about pressing
  Handled,    // handled; no press completed
  Completed,  // a press completed: the button acts now
};
Press TrackPress(HWND button, UINT message, WPARAM wParam, LPARAM lParam);

bool IsPressed(HWND button);
// BM_SETSTATE: shows the button pressed or released, without acting.
void SetPressed(HWND button, bool pressed);
// BM_CLICK: a press and a release on the button, as the mouse gives them.
void Click(HWND button);
// BN_CLICKED to the parent. The button may be gone when it returns.
void NotifyClicked(HWND button);
