// "BorBtn": a push button, default or not; the dialog manager moves the
// default look with BM_SETSTYLE as it does for the standard button.
#include <string>

#include "platform/customctl/control_looks.h"
#include "platform/customctl/custom_controls.h"
#include "platform/window/control.h"
#include "platform/window/paint.h"
#include "platform/window/press_tracker.h"
#include "platform/window/window_manager.h"

namespace {

// The old custom controls' command id of a help button.
constexpr int kIdHelp = 998;

bool IsDefault(HWND button) { return (GetWindowLong(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

// The glyph follows the command id, not the text, so an OK button with another label keeps its
// check.
Glyph GlyphFor(int id) {
  switch (id) {
    case IDOK:
      return Glyph::Check;
    case IDCANCEL:
      return Glyph::Cross;
    case kIdHelp:
      return Glyph::Question;
    default:
      return Glyph::None;
  }
}

void Clicked(HWND button) { NotifyParent(button, BN_CLICKED); }

// The press lives in press_, while the default look lives in the window style and is read afresh
// at each paint and query.
class PushButton final : public Control {
 public:
  // PaintPushButton fills the whole client rectangle with the button face itself.
  explicit PushButton(HWND) : Control(Background::Own) {}

 private:
  void Paint(HWND button, HDC hdc) override {
    RECT client;
    GetClientRect(button, &client);
    // Held in a local because the look carries only a pointer to the characters.
    std::string text = WindowText(button);
    PaintPushButton(hdc, {client, text.c_str(), GlyphFor(GetDlgCtrlID(button)), press_.pressed(), GetFocus() == button,
                          IsDefault(button), IsWindowEnabled(button) != FALSE});
  }

  void FocusChanged(HWND button, bool focused) override {
    // A press does not outlast the focus.
    if (!focused) press_.Cancel(button);
  }

  LRESULT Message(HWND button, UINT message, WPARAM wParam, LPARAM lParam) override {
    // The tracker sees each message first; what it takes ends here with 0, and the cases below get
    // only the rest.
    if (press_.Handle(button, message, wParam, lParam, Clicked)) return 0;
    switch (message) {
      case WM_GETDLGCODE:
        // Answered from the current style, so the reply changes as soon as BM_SETSTYLE moves the
        // default.
        return DLGC_BUTTON | (IsDefault(button) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      case BM_SETSTYLE: {
        DWORD style = static_cast<DWORD>(GetWindowLong(button, GWL_STYLE));
        // Swaps the type bits alone; the others, such as visibility and tab stop, stay as they
        // are.
        SetWindowLong(button, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
        // The low word of lParam says whether the sender wants the new look drawn.
        if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) RedrawControl(button);
        return 0;
      }
      case BM_GETSTATE:
        return (press_.pressed() ? BST_PUSHED : 0) | (GetFocus() == button ? BST_FOCUS : 0);
      default:
        return DefWindowProc(button, message, wParam, lParam);
    }
  }

  PressTracker press_;
};

}  // namespace

BOOL RegisterBorButton(HINSTANCE instance) {
  return RegisterControlClass(instance, kBorButtonClass, ControlProc<PushButton>);
}
