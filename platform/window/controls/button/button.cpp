// Push buttons, the default push button, group boxes and automatic radio
// buttons: the click, the check, and the notification.
#include "platform/window/control.h"
#include "platform/window/controls/button/button_paint.h"
#include "platform/window/controls/control_procs.h"
#include "platform/window/controls/control_support.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsRadio(HWND hwnd) { return TypeOf(hwnd) == BS_AUTORADIOBUTTON; }

bool IsGroupBox(HWND hwnd) { return TypeOf(hwnd) == BS_GROUPBOX; }

// A checked radio button carries its group's tab stop, so that Tab lands on
// the choice that is made.
void SetCheck(HWND hwnd, ButtonState& state, bool checked) {
  // Every other type is left as it is, so a check sent to a push button changes neither its style
  // nor its state.
  if (!IsRadio(hwnd)) return;
  DWORD style = StyleOf(hwnd);
  // Done before the early return below, so even a button whose check already matches gets its tab
  // stop put in line with it.
  SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(checked ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP)));
  if (state.checked == checked) return;
  state.checked = checked;
  RedrawControl(hwnd);
  NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void Click(HWND hwnd) {
  if (IsRadio(hwnd)) CheckAutoRadioButton(hwnd);
  // Checking the group can run other code, and the window may be gone afterwards; a destroyed
  // button notifies nobody.
  if (IsWindow(hwnd)) NotifyParent(hwnd, BN_CLICKED);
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
      // Any type not named above answers as a push button that is not the default, just as
      // PaintButton draws it as a push button.
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  }
}

LRESULT State(const ButtonState& state) {
  // The bits combine: a checked radio button with the focus that is not pressed gives 1 | 8 = 9.
  return (state.checked ? BST_CHECKED : BST_UNCHECKED) | (state.press.pressed() ? BST_PUSHED : 0) |
         (state.focused ? BST_FOCUS : 0);
}

// Keeps the check, the focus and the press, but not the type, which is read from the window's
// style at each use. BM_SETSTYLE can therefore change the type without touching the state.
class Button final : public Control {
 public:
  explicit Button(HWND) : Control(Background::Class) {}

 private:
  void Paint(HWND hwnd, HDC hdc) override { PaintButton(hwnd, hdc, state_); }

  void FocusChanged(HWND hwnd, bool focused) override {
    state_.focused = focused;
    if (!focused) state_.press.Cancel(hwnd);
  }

  LRESULT Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    // A group box is never pressed.
    if (!IsGroupBox(hwnd) && state_.press.Handle(hwnd, message, wParam, lParam, Click)) return 0;
    switch (message) {
      case WM_GETDLGCODE:
        return DialogCodeOf(hwnd);
      case BM_GETCHECK:
        return state_.checked ? BST_CHECKED : BST_UNCHECKED;
      case BM_SETCHECK:
        // Any value other than BST_CHECKED, BST_INDETERMINATE included, clears the check.
        SetCheck(hwnd, state_, wParam == BST_CHECKED);
        return 0;
      case BM_GETSTATE:
        return State(state_);
      case BM_SETSTYLE: {
        // Only the type bits are taken from wParam: style 0x50010000 with wParam 1 becomes
        // 0x50010001, still visible and still a tab stop.
        DWORD style = (StyleOf(hwnd) & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
        if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) RedrawControl(hwnd);
        return 0;
      }
      default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
  }

  ButtonState state_;
};

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<Button>(hwnd, message, wParam, lParam);
}

}  // namespace wm
