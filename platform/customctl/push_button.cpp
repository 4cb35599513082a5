// "BorBtn": a push button, default or not; the dialog manager moves the
// default look with BM_SETSTYLE as it does for the standard button.
#include "platform/customctl/control_looks.h"
#include "platform/customctl/custom_controls.h"
#include "platform/customctl/press_tracking.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace {

// The old custom controls' command id of a help button.
constexpr int kIdHelp = 998;

bool IsDefault(HWND button) { return (GetWindowLong(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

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

void Paint(HWND button) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(button, &ps);
  if (hdc == nullptr) return;
  RECT client;
  GetClientRect(button, &client);
  std::string text = WindowText(button);
  PaintPushButton(hdc, {client, text.c_str(), GlyphFor(GetDlgCtrlID(button)), IsPressed(button), GetFocus() == button,
                        IsDefault(button), IsWindowEnabled(button) != FALSE});
  EndPaint(button, &ps);
}

LRESULT BorButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (TrackPress(button, message, wParam, lParam)) {
    case Press::Completed:
      NotifyClicked(button);
      return 0;
    case Press::Handled:
      return 0;
    case Press::NotMine:
      break;
  }
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON | (IsDefault(button) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE: {
      DWORD style = static_cast<DWORD>(GetWindowLong(button, GWL_STYLE));
      SetWindowLong(button, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) InvalidateRect(button, nullptr, FALSE);
      return 0;
    }
    case BM_GETSTATE:
      return (IsPressed(button) ? BST_PUSHED : 0) | (GetFocus() == button ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPressed(button, wParam != 0);
      return 0;
    case BM_CLICK:
      Click(button);
      return 0;
    case WM_ENABLE:
      InvalidateRect(button, nullptr, FALSE);
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefWindowProc(button, message, wParam, lParam);
      InvalidateRect(button, nullptr, FALSE);
      return result;
    }
    case WM_ERASEBKGND:
      return 1;  // the face covers all of it
    case WM_PAINT:
      Paint(button);
      return 0;
    default:
      return DefWindowProc(button, message, wParam, lParam);
  }
}

}  // namespace

BOOL RegisterBorButton(HINSTANCE instance) {
  WNDCLASS wc;
  wc.lpfnWndProc = BorButtonProc;
  wc.cbWndExtra = kPressStateBytes;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kBorButtonClass;
  return RegisterClass(&wc);
}
