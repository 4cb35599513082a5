/*
 * Follows a button's press by mouse or space bar and tells the caller whether a message was its
 * business and whether it completed a click. Track remembers which of the two holds the button
 * down; SetPressed keeps the look apart from that and redraws only on a change. Cancel drops a
 * press without a click.
 */
#include "platform/window/control.h"
#include "platform/window/controls/control_support.h"
#include "platform/window/window_manager.h"

namespace {

bool IsInside(HWND button, LPARAM lParam) {
  RECT client;
  GetClientRect(button, &client);
  POINT pt = wm::MousePoint(lParam);
  return pt.x >= client.left && pt.x < client.right && pt.y >= client.top && pt.y < client.bottom;
}

void ClickButton(HWND button) {
  if (!IsWindowEnabled(button)) return;
  // The point 0, 0 lies in the client area, so the release counts as inside and completes the
  // click.
  SendMessage(button, WM_LBUTTONDOWN, 0, 0);
  SendMessage(button, WM_LBUTTONUP, 0, 0);
}

}  // namespace

PressTracker::Step PressTracker::Track(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      SetFocus(button);
      if (!IsWindow(button)) return Step::Tracked;  // taking the focus may end the dialog
      // The mouse takes over from the space bar, so letting go of the key later doesn't complete a
      // second click.
      space_held_ = false;
      mouse_held_ = true;
      SetCapture(button);
      SetPressed(button, true);
      return Step::Tracked;
    case WM_MOUSEMOVE:
      // The button springs up while the pointer is outside and goes down again when it returns.
      if (mouse_held_) SetPressed(button, IsInside(button, lParam));
      return Step::Tracked;
    case WM_LBUTTONUP:
      // The press counts only where it ends: released outside, nothing happens.
      if (!mouse_held_) return Step::Tracked;
      mouse_held_ = false;
      SetPressed(button, false);
      if (GetCapture() == button) ReleaseCapture();
      return IsInside(button, lParam) ? Step::Completed : Step::Tracked;
    case WM_KEYDOWN:
      if (wParam != VK_SPACE) return Step::NotMine;
      // A key held down repeats WM_KEYDOWN; only the first one starts a press, and none does
      // during a mouse press.
      if (!mouse_held_ && !space_held_) {
        space_held_ = true;
        SetPressed(button, true);
      }
      return Step::Tracked;
    case WM_KEYUP:
      if (wParam != VK_SPACE) return Step::NotMine;
      if (!space_held_) return Step::Tracked;
      space_held_ = false;
      SetPressed(button, false);
      return Step::Completed;
    case BM_SETSTATE:
      SetPressed(button, wParam != 0);
      return Step::Tracked;
    case BM_CLICK:
      ClickButton(button);
      return Step::Tracked;
    default:
      return Step::NotMine;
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
