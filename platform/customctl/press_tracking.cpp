/*
 * Turns mouse, key and focus messages into completed presses. Three bits in the window's extra
 * bytes carry a press from one message to the next, and SetState is the one place that writes
 * them. A down message sets bits, the matching up message clears them and can report Completed,
 * and losing the focus drops the press.
 */
#include "platform/customctl/press_tracking.h"

#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

enum : LONG {
  kPressed = 1,    // drawn pressed in
  kMouseDown = 2,  // the mouse is captured for a press
  kSpaceDown = 4,
};

LONG State(HWND button) { return GetWindowLong(button, kPressStateIndex); }

void SetState(HWND button, LONG state) {
  if (state == State(button)) return;
  // Only kPressed shows, so a change to the other bits alone causes no repaint.
  bool repaint = (state & kPressed) != (State(button) & kPressed);
  SetWindowLong(button, kPressStateIndex, state);
  if (repaint) InvalidateRect(button, nullptr, FALSE);
}

bool IsInside(HWND button, LPARAM lParam) {
  RECT client;
  GetClientRect(button, &client);
  // Signed, because a captured mouse also reports points left of or above the client area: 0xFFFF
  // is -1.
  int x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
  int y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

}  // namespace

Press TrackPress(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  LONG state = State(button);
  switch (message) {
    case WM_LBUTTONDOWN:
      SetFocus(button);
      if (!IsWindow(button)) return Press::Handled;  // taking the focus may end the dialog
      SetCapture(button);
      SetState(button, state | kPressed | kMouseDown);
      return Press::Handled;
    case WM_MOUSEMOVE:
      // Dragging off clears kPressed but keeps kMouseDown, so coming back presses the button in
      // again.
      if (state & kMouseDown) SetState(button, IsInside(button, lParam) ? state | kPressed : state & ~kPressed);
      return Press::Handled;
    case WM_LBUTTONUP:
      if (!(state & kMouseDown)) return Press::Handled;
      // Clears every bit, so a space bar still held at this point completes nothing when it comes
      // up.
      SetState(button, 0);
      ReleaseCapture();
      return IsInside(button, lParam) ? Press::Completed : Press::Handled;
    case WM_KEYDOWN:
      if (wParam != VK_SPACE) return Press::NotMine;
      if (!(state & kMouseDown)) SetState(button, state | kPressed | kSpaceDown);
      return Press::Handled;
    case WM_KEYUP:
      if (wParam != VK_SPACE) return Press::NotMine;
      // A space bar that went down elsewhere, before the focus came here, completes no press.
      if (!(state & kSpaceDown)) return Press::Handled;
      SetState(button, 0);
      return Press::Completed;
    case WM_KILLFOCUS:
      // A press that loses the focus half-way is no press.
      if (state & kMouseDown) ReleaseCapture();
      SetState(button, 0);
      InvalidateRect(button, nullptr, FALSE);
      return Press::Handled;
    case WM_SETFOCUS:
      InvalidateRect(button, nullptr, FALSE);
      return Press::Handled;
    default:
      return Press::NotMine;
  }
}

bool IsPressed(HWND button) { return (State(button) & kPressed) != 0; }

void SetPressed(HWND button, bool pressed) {
  LONG state = State(button);
  SetState(button, pressed ? state | kPressed : state & ~kPressed);
}

void Click(HWND button) {
  if (!IsWindowEnabled(button)) return;
  // The zero lParam is the point (0, 0), inside any client area that is not empty, so the release
  // counts as over the button.
  SendMessage(button, WM_LBUTTONDOWN, 0, 0);
  SendMessage(button, WM_LBUTTONUP, 0, 0);
}

void NotifyClicked(HWND button) {
  SendMessage(GetParent(button), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), BN_CLICKED),
              reinterpret_cast<LPARAM>(button));
}
