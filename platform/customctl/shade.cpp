// "BorShade": a line pressed into the dialog that divides it. It never takes
// the focus, so neither Tab nor the arrow keys stop on it.
#include "platform/customctl/backdrop.h"
#include "platform/customctl/control_looks.h"
#include "platform/customctl/custom_controls.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

// The old library's shade styles; the templates use only the horizontal groove.
constexpr DWORD kShadeStyleMask = 0x000F;
constexpr DWORD kHorizontalDip = 2;

void Paint(HWND shade) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(shade, &ps);
  if (hdc == nullptr) return;
  PaintBackdrop(shade, hdc);
  RECT client;
  GetClientRect(shade, &client);
  if ((GetWindowLong(shade, GWL_STYLE) & kShadeStyleMask) == kHorizontalDip) PaintRecessedLine(hdc, client);
  EndPaint(shade, &ps);
}

LRESULT BorShadeProc(HWND shade, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC | DLGC_NOFOCUS;
    case WM_ERASEBKGND:
      return 1;  // painted with the rest in WM_PAINT
    case WM_PAINT:
      Paint(shade);
      return 0;
    default:
      return DefWindowProc(shade, message, wParam, lParam);
  }
}

}  // namespace

BOOL RegisterBorShade(HINSTANCE instance) {
  WNDCLASS wc;
  wc.lpfnWndProc = BorShadeProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kBorShadeClass;
  return RegisterClass(&wc);
}
