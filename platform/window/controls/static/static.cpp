// Labels and icons: text left or centred, or an icon named by the text.
#include "platform/window/control.h"
#include "platform/window/controls/control_procs.h"
#include "platform/window/controls/control_support.h"
#include "platform/window/controls/static/static_paint.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

bool IsIcon(HWND hwnd) { return (StyleOf(hwnd) & kStaticKindMask) == SS_ICON; }

// Holds only the icon; a label's text stays with the window and is read at each painting.
class Static final : public Control {
 public:
  explicit Static(HWND hwnd) : Control(Background::Class) {
    if (!IsIcon(hwnd)) return;
    // The window text names the icon, which is sought in the instance the window belongs to. If
    // none is found, the control has no icon until STM_SETICON brings one.
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowPtr(hwnd, GWL_HINSTANCE));
    if (HICON icon = LoadIcon(instance, WindowText(hwnd).c_str())) SetIcon(hwnd, icon);
  }

 private:
  void Paint(HWND hwnd, HDC hdc) override { PaintStatic(hwnd, hdc, icon_); }

  LRESULT Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_GETDLGCODE:
        return DLGC_STATIC;
      case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetIcon(hwnd, reinterpret_cast<HICON>(wParam)));
      case STM_GETICON:
        return reinterpret_cast<LRESULT>(icon_);
      default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
  }

  // An icon control takes the size of its icon, as on the old platform.
  HICON SetIcon(HWND hwnd, HICON icon) {
    // The icon before goes back to the sender of STM_SETICON; it is not destroyed here.
    HICON previous = icon_;
    icon_ = icon;
    // Without a template there is no size to take, so the control keeps its own and is only
    // redrawn.
    if (const IconTemplate* image = GetIconTemplate(icon)) {
      RECT rect;
      GetWindowRect(hwnd, &rect);
      POINT origin{rect.left, rect.top};
      // The top left corner stays where it was, turned from screen into parent coordinates for
      // MoveWindow.
      ScreenToClient(GetParent(hwnd), &origin);
      MoveWindow(hwnd, origin.x, origin.y, image->width, image->height, TRUE);
    }
    RedrawControl(hwnd);
    return previous;
  }

  // Null until an icon is set, and then nothing is drawn.
  HICON icon_ = nullptr;
};

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProc<Static>(hwnd, message, wParam, lParam);
}

}  // namespace wm
