// "BorShade": a line pressed into the dialog that divides it. It never takes
// the focus, so neither Tab nor the arrow keys stop on it.
#include "platform/customctl/backdrop.h"
#include "platform/customctl/control_looks.h"
#include "platform/customctl/custom_controls.h"
#include "platform/window/control.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

// The old library's shade styles; the templates use only the horizontal groove.
constexpr DWORD kShadeStyleMask = 0x000F;
constexpr DWORD kHorizontalDip = 2;

class Shade final : public Control {
 public:
  explicit Shade(HWND) : Control(Background::Own) {}

 private:
  void Paint(HWND shade, HDC hdc) override {
    PaintBackdrop(shade, hdc);
    RECT client;
    GetClientRect(shade, &client);
    if ((GetWindowLong(shade, GWL_STYLE) & kShadeStyleMask) == kHorizontalDip) PaintRecessedLine(hdc, client);
  }

  LRESULT Message(HWND shade, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETDLGCODE) return DLGC_STATIC | DLGC_NOFOCUS;
    return DefWindowProc(shade, message, wParam, lParam);
  }
};

}  // namespace

BOOL RegisterBorShade(HINSTANCE instance) { return RegisterControlClass(instance, kBorShadeClass, ControlProc<Shade>); }
