#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/paint.h"
#include "platform/window/paint_device.h"
#include "platform/window/update/invalidation.h"
#include "platform/window/window_manager.h"

namespace {

// What of a window can be painted, in its top-level surface's coordinates: its
// own client area cut by the client area of every ancestor.
RECT VisiblePart(HWND hwnd) {
  using namespace wm;
  Window* window = Find(hwnd);
  POINT origin = OriginInTopLevel(hwnd);
  RECT visible = OffsetRectBy(RectOfSize(window->rect.right - window->rect.left, window->rect.bottom - window->rect.top),
                              origin.x, origin.y);
  for (Window* ancestor = IsTopLevel(*window) ? nullptr : Find(window->parent); ancestor != nullptr;
       ancestor = IsTopLevel(*ancestor) ? nullptr : Find(ancestor->parent)) {
    POINT ancestor_origin = OriginInTopLevel(ancestor->handle);
    RECT client = OffsetRectBy(RectOfSize(ancestor->rect.right - ancestor->rect.left,
                                          ancestor->rect.bottom - ancestor->rect.top),
                               ancestor_origin.x, ancestor_origin.y);
    RectsIntersect(visible, client, &visible);
  }
  return visible;
}

HFONT FontOf(const wm::Window& window) { return window.font != nullptr ? window.font : GetSystemFont(); }

paint_device::Surface* SurfaceOf(HWND hwnd) {
  wm::Window* top = wm::Find(wm::TopLevelOf(hwnd));
  return top != nullptr ? top->surface : nullptr;
}

}  // namespace

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  using namespace wm;
  Window* window = Find(hwnd);
  paint_device::Surface* surface = SurfaceOf(hwnd);
  if (window == nullptr || ps == nullptr || surface == nullptr) return nullptr;
  RECT client = RectOfSize(window->rect.right - window->rect.left, window->rect.bottom - window->rect.top);
  RECT paint{};
  if (window->invalid) RectsIntersect(window->invalid_rect, client, &paint);
  bool erase = window->erase;
  window->invalid = false;
  window->erase = false;

  POINT origin = OriginInTopLevel(hwnd);
  RECT clip;
  RectsIntersect(VisiblePart(hwnd), OffsetRectBy(paint, origin.x, origin.y), &clip);
  HDC hdc = paint_device::CreateContext(surface, origin, clip, FontOf(*window));
  ps->hdc = hdc;
  ps->rcPaint = paint;
  ps->fErase = FALSE;
  MarkSurfaceChanged(hwnd);
  if (erase && SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0) ps->fErase = TRUE;
  return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps == nullptr || ps->hdc == nullptr) return FALSE;
  paint_device::DestroyContext(ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  using namespace wm;
  Window* window = Find(hwnd);
  paint_device::Surface* surface = SurfaceOf(hwnd);
  if (window == nullptr || surface == nullptr)
    return paint_device::CreateMeasuringContext(window != nullptr ? FontOf(*window) : GetSystemFont());
  return paint_device::CreateContext(surface, OriginInTopLevel(hwnd), VisiblePart(hwnd), FontOf(*window));
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  if (hdc == nullptr) return 0;
  paint_device::DestroyContext(hdc);
  wm::MarkSurfaceChanged(hwnd);
  return 1;
}
