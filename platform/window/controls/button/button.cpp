// Push buttons, the default push button, group boxes and automatic radio
// buttons: the click, the check, and the notification.
#include "platform/window/controls/button/button_paint.h"
#include "platform/window/controls/control_procs.h"
#include "platform/window/controls/control_support.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/dialog/dialog_navigation.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsRadio(HWND hwnd) { return TypeOf(hwnd) == BS_AUTORADIOBUTTON; }

bool IsGroupBox(HWND hwnd) { return TypeOf(hwnd) == BS_GROUPBOX; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// A checked radio button carries its group's tab stop, so that Tab lands on
// the choice that is made.
void SetCheck(HWND hwnd, ButtonState& state, bool checked) {
  if (!IsRadio(hwnd)) return;
  DWORD style = StyleOf(hwnd);
  SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(checked ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP)));
  if (state.checked == checked) return;
  state.checked = checked;
  Redraw(hwnd);
  NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// Checks this radio button and clears the others of its group.
void CheckInGroup(HWND hwnd) {
  SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
  HWND parent = GetParent(hwnd);
  auto every = [](HWND) { return true; };
  for (HWND other = NextInGroup(parent, hwnd, false, every); other != nullptr && other != hwnd;
       other = NextInGroup(parent, other, false, every)) {
    if (SendMessage(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void Click(HWND hwnd) {
  if (IsRadio(hwnd)) CheckInGroup(hwnd);
  if (IsWindow(hwnd)) Notify(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, ButtonState& state, bool pushed) {
  if (state.pushed == pushed) return;
  state.pushed = pushed;
  Redraw(hwnd);
}

void MouseDown(HWND hwnd, ButtonState& state) {
  if (IsGroupBox(hwnd)) return;
  SetFocus(hwnd);
  if (!IsWindow(hwnd)) return;
  state.mouse_held = true;
  SetCapture(hwnd);
  SetPushed(hwnd, state, true);
}

void MouseMove(HWND hwnd, ButtonState& state, LPARAM lParam) {
  if (!state.mouse_held) return;
  RECT client;
  GetClientRect(hwnd, &client);
  SetPushed(hwnd, state, RectContains(client, MousePoint(lParam)));
}

// The click counts only where it ends: released outside, nothing happens.
void MouseUp(HWND hwnd, ButtonState& state) {
  if (!state.mouse_held) return;
  state.mouse_held = false;
  bool pushed = state.pushed;
  SetPushed(hwnd, state, false);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (pushed) Click(hwnd);
}

void CancelPress(HWND hwnd, ButtonState& state) {
  if (state.mouse_held && GetCapture() == hwnd) ReleaseCapture();
  state.mouse_held = false;
  state.space_held = false;
  SetPushed(hwnd, state, false);
}

LRESULT DialogCodeOf(HWND hwnd) {
  switch (TypeOf(hwnd)) {
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    default:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  }
}

LRESULT State(const ButtonState& state) {
  return (state.checked ? BST_CHECKED : BST_UNCHECKED) | (state.pushed ? BST_PUSHED : 0) |
         (state.focused ? BST_FOCUS : 0);
}

void Paint(HWND hwnd, const ButtonState& state) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc == nullptr) return;
  PaintButton(hwnd, hdc, state);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    AttachState(hwnd, new ButtonState);
    return 0;
  }
  ButtonState* state = StateOf<ButtonState>(hwnd);
  if (state == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      AttachState(hwnd, nullptr);
      delete state;
      return 0;
    case WM_GETDLGCODE:
      return DialogCodeOf(hwnd);
    case WM_LBUTTONDOWN:
      MouseDown(hwnd, *state);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, *state, lParam);
      return 0;
    case WM_LBUTTONUP:
      MouseUp(hwnd, *state);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && !IsGroupBox(hwnd) && !state->space_held) {
        state->space_held = true;
        SetPushed(hwnd, *state, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && state->space_held) {
        state->space_held = false;
        SetPushed(hwnd, *state, false);
        Click(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      state->focused = true;
      Redraw(hwnd);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      CancelPress(hwnd, *state);
      Redraw(hwnd);
      return 0;
    case BM_CLICK:
      // A press and a release on the button, as the mouse would give them.
      if (!IsWindowEnabled(hwnd) || IsGroupBox(hwnd)) return 0;
      SendMessage(hwnd, WM_LBUTTONDOWN, 0, 0);
      SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETCHECK:
      return state->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      SetCheck(hwnd, *state, wParam == BST_CHECKED);
      return 0;
    case BM_GETSTATE:
      return State(*state);
    case BM_SETSTATE:
      SetPushed(hwnd, *state, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = (StyleOf(hwnd) & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
      if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) Redraw(hwnd);
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
      Redraw(hwnd);
      return result;
    }
    case WM_PAINT:
      Paint(hwnd, *state);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace wm
