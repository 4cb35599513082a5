/*
 * Hands out device contexts that draw on the surface of the top-level window, shifted to the
 * window's own origin and clipped to its visible part. BeginPaint narrows the clip to the invalid
 * area and uses that area up, while GetDC leaves it alone. EndPaint and ReleaseDC destroy the
 * context, so each successful call needs its counterpart. The surface is marked changed in
 * BeginPaint or ReleaseDC, which is what gets the drawing presented.
 */
#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/paint.h"
#include "platform/window/update/invalidation.h"
#include "platform/window/window_manager.h"

namespace {

// A window's client area in its top-level surface's coordinates.
RECT ClientInTopLevel(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  POINT origin = wm::OriginInTopLevel(hwnd);
  return wm::OffsetRectBy(client, origin.x, origin.y);
}

// What of a window can be painted, in its top-level surface's coordinates: its
// own client area cut by the client area of every ancestor.
RECT VisiblePart(HWND hwnd) {
  using namespace wm;
  RECT visible = ClientInTopLevel(hwnd);
  // The handle must belong to a live window, as the loop condition dereferences it before any
  // check; BeginPaint and GetDC test it first.
  for (Window* window = Find(hwnd); !IsTopLevel(*window);) {
    window = Find(window->parent);
    if (window == nullptr) break;
    // A child spanning x 80 to 120 in a parent 100 wide keeps 80 to 100.
    RectsIntersect(visible, ClientInTopLevel(window->handle), &visible);
  }
  return visible;
}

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
  RECT client;
  GetClientRect(hwnd, &client);
  RECT paint{};
  // With nothing invalid, `paint` stays empty, and so does rcPaint.
  if (window->invalid) RectsIntersect(window->invalid_rect, client, &paint);
  bool erase = window->erase;
  // Cleared before WM_ERASEBKGND goes out, so an area that its handler invalidates stays due for
  // the next paint.
  window->invalid = false;
  window->erase = false;

  POINT origin = OriginInTopLevel(hwnd);
  RECT clip;
  // The invalid area is in client coordinates and the visible part in surface coordinates: with
  // origin (30,40), (0,0,10,10) becomes (30,40,40,50) before the two are cut.
  RectsIntersect(VisiblePart(hwnd), OffsetRectBy(paint, origin.x, origin.y), &clip);
  HDC hdc = paint_device::CreateContext(surface, origin, clip, window->font);
  ps->hdc = hdc;
  ps->rcPaint = paint;
  ps->fErase = FALSE;
  MarkSurfaceChanged(hwnd);
  // The handler draws through `hdc`, so the context has to exist by now. A result of 0 means it
  // did not erase, and fErase passes that job to the caller.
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
  // Without a surface the caller still gets a context for measuring, with the window's font if
  // there is a window.
  if (window == nullptr || surface == nullptr)
    return paint_device::CreateMeasuringContext(window != nullptr ? window->font : nullptr);
  return paint_device::CreateContext(surface, OriginInTopLevel(hwnd), VisiblePart(hwnd), window->font);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  if (hdc == nullptr) return 0;
  paint_device::DestroyContext(hdc);
  // What was drawn through the context is not tracked, so releasing it counts as a change.
  wm::MarkSurfaceChanged(hwnd);
  return 1;
}
