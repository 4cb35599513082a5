// "BorRadio": an automatic radio button. Pressing it checks it and clears the
// other radio buttons of its group; the checked one carries the group's tab
// stop, so that Tab lands on the choice made, as with the standard radio button.
#include <string>

#include "platform/customctl/backdrop.h"
#include "platform/customctl/control_looks.h"
#include "platform/customctl/custom_controls.h"
#include "platform/window/control.h"
#include "platform/window/paint.h"
#include "platform/window/press_tracker.h"
#include "platform/window/window_manager.h"

namespace {

void Pressed(HWND radio) {
  CheckAutoRadioButton(radio);
  // The parent hears of the click only after the check marks are set, and only if the button's
  // window still exists by then.
  if (IsWindow(radio)) NotifyParent(radio, BN_CLICKED);
}

class RadioButton final : public Control {
 public:
  explicit RadioButton(HWND) : Control(Background::Own) {}

 private:
  void Paint(HWND radio, HDC hdc) override {
    PaintBackdrop(radio, hdc);
    RECT client;
    GetClientRect(radio, &client);
    std::string text = WindowText(radio);
    PaintRadioButton(
        hdc, {client, text.c_str(), checked_, press_.pressed(), GetFocus() == radio, IsWindowEnabled(radio) != FALSE});
  }

  void FocusChanged(HWND radio, bool focused) override {
    if (!focused) press_.Cancel(radio);
  }

  LRESULT Message(HWND radio, UINT message, WPARAM wParam, LPARAM lParam) override {
    // The press tracker sees each message first and gets Pressed as its callback; what it handles
    // never reaches the switch.
    if (press_.Handle(radio, message, wParam, lParam, Pressed)) return 0;
    switch (message) {
      case WM_GETDLGCODE:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
      case BM_GETCHECK:
        return checked_ ? BST_CHECKED : BST_UNCHECKED;
      case BM_SETCHECK:
        // A wParam other than BST_CHECKED, BST_INDETERMINATE included, clears the button.
        SetChecked(radio, wParam == BST_CHECKED);
        return 0;
      case BM_GETSTATE:
        // BST_UNCHECKED is 0, so an unchecked button adds no bit; a checked one with the focus and
        // no press gives 1 | 8 = 9.
        return (checked_ ? BST_CHECKED : 0) | (press_.pressed() ? BST_PUSHED : 0) |
               (GetFocus() == radio ? BST_FOCUS : 0);
      default:
        return DefWindowProc(radio, message, wParam, lParam);
    }
  }

  void SetChecked(HWND radio, bool checked) {
    DWORD style = static_cast<DWORD>(GetWindowLong(radio, GWL_STYLE));
    // The tab stop is written before the test for a change: a button created with WS_TABSTOP and
    // told to clear while already clear still loses it.
    SetWindowLong(radio, GWL_STYLE, static_cast<LONG>(checked ? style | WS_TABSTOP : style & ~WS_TABSTOP));
    if (checked_ == checked) return;
    checked_ = checked;
    RedrawControl(radio);
    // checked_ is already new here, so a listener that answers the event with BM_GETCHECK reads
    // the new state.
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, radio, OBJID_CLIENT, CHILDID_SELF);
  }

  bool checked_ = false;
  PressTracker press_;
};

}  // namespace

BOOL RegisterBorRadio(HINSTANCE instance) {
  return RegisterControlClass(instance, kBorRadioClass, ControlProc<RadioButton>);
}
