/*
 * Turns raw mouse, key and button messages into a pressed look and a completed press. Handle keeps
 * track of which input holds the button, SetPressed redraws it on a change, and Cancel drops a
 * press without acting. The held flags decide whether a release acts; the pressed look alone never
 * does.
 */
#include "platform/window/press_tracker.h"

#include "platform/window/control.h"
#include "platform/window/window_manager.h"

namespace {

// The right and bottom edges are outside: in a client area 80 wide, x = 79 is inside and x = 80 is
// not.
bool IsInside(HWND button, LPARAM lParam) {
  RECT client;
  GetClientRect(button, &client);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// Sends the messages through the window, so its own handling takes part. Both carry the point 0,
// 0, the client area's top-left corner.
void ClickButton(HWND button) {
  if (!IsWindowEnabled(button)) return;
  SendMessage(button, WM_LBUTTONDOWN, 0, 0);
  SendMessage(button, WM_LBUTTONUP, 0, 0);
}

}  // namespace

bool PressTracker::Handle(HWND button, UINT message, WPARAM wParam, LPARAM lParam, void (*act)(HWND button)) {
  switch (message) {
    case WM_LBUTTONDOWN:
      SetFocus(button);
      if (!IsWindow(button)) return true;  // taking the focus may end the dialog
      // The mouse takes over from a held space bar, whose later release then does nothing.
      space_held_ = false;
      mouse_held_ = true;
      SetCapture(button);
      SetPressed(button, true);
      return true;
    case WM_MOUSEMOVE:
      // Dragging off the button shows it released, and dragging back shows it pressed again, while
      // the press itself goes on.
      if (mouse_held_) SetPressed(button, IsInside(button, lParam));
      return true;
    case WM_LBUTTONUP:
      // The press counts only where it ends: released outside, nothing happens.
      if (!mouse_held_) return true;
      mouse_held_ = false;
      SetPressed(button, false);
      if (GetCapture() == button) ReleaseCapture();
      // This comes last, after the flags, the look and the capture are settled, because act may
      // destroy the button.
      if (IsInside(button, lParam)) act(button);
      return true;
    case WM_KEYDOWN:
      if (wParam != VK_SPACE) return false;
      // Key repeat sends this message again while the bar is held, and a press by mouse is not to
      // be joined by a second one.
      if (!mouse_held_ && !space_held_) {
        space_held_ = true;
        SetPressed(button, true);
      }
      return true;
    case WM_KEYUP:
      if (wParam != VK_SPACE) return false;
      if (!space_held_) return true;
      space_held_ = false;
      SetPressed(button, false);
      act(button);
      return true;
    case BM_SETSTATE:
      // The held flags stay as they are, so a button shown pressed this way does not act on a
      // later release.
      SetPressed(button, wParam != 0);
      return true;
    case BM_CLICK:
      ClickButton(button);
      return true;
    default:
      return false;
  }
}

void PressTracker::Cancel(HWND button) {
  if (mouse_held_ && GetCapture() == button) ReleaseCapture();
  mouse_held_ = false;
  space_held_ = false;
  SetPressed(button, false);
}

void PressTracker::SetPressed(HWND button, bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  RedrawControl(button);
}
