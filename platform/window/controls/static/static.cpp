// Labels and icons: text left or centred, or an icon named by the text.
#include "platform/window/controls/control_procs.h"
#include "platform/window/controls/control_support.h"
#include "platform/window/controls/static/static_paint.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

bool IsIcon(HWND hwnd) { return (StyleOf(hwnd) & kStaticKindMask) == SS_ICON; }

HICON IconOf(HWND hwnd) { return reinterpret_cast<HICON>(GetWindowPtr(hwnd, kStateSlot)); }

// An icon control takes the size of its icon, as on the old platform.
HICON SetIcon(HWND hwnd, HICON icon) {
  auto previous = reinterpret_cast<HICON>(SetWindowPtr(hwnd, kStateSlot, reinterpret_cast<intptr_t>(icon)));
  if (const IconTemplate* image = GetIconTemplate(icon)) {
    RECT rect;
    GetWindowRect(hwnd, &rect);
    POINT origin{rect.left, rect.top};
    ScreenToClient(GetParent(hwnd), &origin);
    MoveWindow(hwnd, origin.x, origin.y, image->width, image->height, TRUE);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return previous;
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc == nullptr) return;
  PaintStatic(hwnd, hdc, IconOf(hwnd));
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (IsIcon(hwnd)) {
        auto instance = reinterpret_cast<HINSTANCE>(GetWindowPtr(hwnd, GWL_HINSTANCE));
        if (HICON icon = LoadIcon(instance, WindowText(hwnd).c_str())) SetIcon(hwnd, icon);
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(SetIcon(hwnd, reinterpret_cast<HICON>(wParam)));
    case WM_SETTEXT: {
      LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace wm
