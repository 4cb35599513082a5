/*
 * Tracks one invalid rectangle per window and drives painting from it. InvalidateRect grows the
 * rectangle and passes it down to visible children, ValidateRect shrinks or clears it, and
 * UpdateWindow sends WM_PAINT to whatever NextWindowToPaint finds until nothing is left. Showing
 * the result is a separate step: MarkSurfaceChanged flags the top-level window, and
 * PresentChangedWindows hands flagged surfaces to the screen and clears the flag.
 */
#include "platform/window/update/invalidation.h"

#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/paint.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

RECT ClientOf(const Window& window) {
  return RectOfSize(window.rect.right - window.rect.left, window.rect.bottom - window.rect.top);
}

// Invalidating a window invalidates what its children show of the same area,
// since painting the parent paints over them.
void Invalidate(Window& window, const RECT& rect, bool erase) {
  RECT area;
  if (!RectsIntersect(rect, ClientOf(window), &area)) return;
  // The old rectangle counts only while `invalid` is set; otherwise it is stale and gets replaced.
  // Two distant areas merge into one that spans both.
  window.invalid_rect = window.invalid ? UnionRects(window.invalid_rect, area) : area;
  window.invalid = true;
  // Once asked for, erasing stays due until the window is painted or fully validated, even if
  // later calls pass false.
  window.erase = window.erase || erase;
  for (HWND hwnd : window.children) {
    Window* child = Find(hwnd);
    if (child == nullptr || child->destroying || (child->style & WS_VISIBLE) == 0) continue;
    // A child's rect is relative to its parent's client area, so the shift gives child
    // coordinates: area (20,20,60,60) over a child at (30,40) becomes (-10,-20,30,20), and the
    // recursive call cuts off the negative part.
    Invalidate(*child, OffsetRectBy(area, -child->rect.left, -child->rect.top), erase);
  }
}

// The part of `invalid` that is left when `valid` is taken away, while that is
// still one rectangle; otherwise all of `invalid` stays.
bool Subtract(const RECT& invalid, const RECT& valid, RECT* left) {
  RECT common;
  if (!RectsIntersect(invalid, valid, &common)) {
    *left = invalid;
    return true;
  }
  bool full_width = common.left == invalid.left && common.right == invalid.right;
  bool full_height = common.top == invalid.top && common.bottom == invalid.bottom;
  // False means that nothing is left, which ValidateRect takes as fully valid.
  if (full_width && full_height) return false;
  *left = invalid;
  // Invalid (0,0,100,50) less valid (0,0,100,20) leaves (0,20,100,50). A valid band (0,10,100,20)
  // touches neither the top nor the bottom edge and would leave two pieces, so the whole rectangle
  // stays invalid.
  if (full_width && common.top == invalid.top)
    left->top = common.bottom;
  else if (full_width && common.bottom == invalid.bottom)
    left->bottom = common.top;
  else if (full_height && common.left == invalid.left)
    left->left = common.right;
  else if (full_height && common.right == invalid.right)
    left->right = common.left;
  return true;
}

HWND FirstToPaint(HWND hwnd) {
  Window* window = Find(hwnd);
  // A hidden or dying window ends the search of its whole subtree.
  if (window == nullptr || window->destroying || (window->style & WS_VISIBLE) == 0) return nullptr;
  if (window->invalid) return hwnd;
  for (HWND child : window->children)
    if (HWND found = FirstToPaint(child)) return found;
  return nullptr;
}

}  // namespace

HWND NextWindowToPaint(HWND filter) {
  if (filter != nullptr) return IsShownAndAlive(filter) ? FirstToPaint(filter) : nullptr;
  for (HWND top : TopLevelStack())
    if (HWND found = FirstToPaint(top)) return found;
  return nullptr;
}

void PresentChangedWindows() {
  screen::Screen* screen = TheDesktop().screen;
  if (screen == nullptr) return;
  for (HWND top : TopLevelStack()) {
    Window* window = Find(top);
    // A hidden window keeps its flag, so its pixels are presented by the first call after it
    // becomes visible.
    if (window == nullptr || !window->surface_dirty || (window->style & WS_VISIBLE) == 0) continue;
    window->surface_dirty = false;
    screen->Present(window->native, paint_device::SurfaceFrame(window->surface));
  }
}

void MarkSurfaceChanged(HWND hwnd) {
  if (Window* top = Find(TopLevelOf(hwnd))) top->surface_dirty = true;
}

}  // namespace wm

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  using namespace wm;
  if (hwnd == nullptr) {
    for (HWND top : TopLevelStack()) InvalidateRect(top, nullptr, erase);
    return TRUE;
  }
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  // Invalidating a window that is not shown succeeds but records nothing.
  if (!IsShownAndAlive(hwnd)) return TRUE;
  Invalidate(*window, rect != nullptr ? *rect : ClientOf(*window), erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  using namespace wm;
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  if (!window->invalid) return TRUE;
  RECT left;
  // `left` is filled only when Subtract returns true, so it is read in the other branch alone.
  if (rect == nullptr || !Subtract(window->invalid_rect, *rect, &left)) {
    window->invalid = false;
    window->erase = false;
  } else {
    window->invalid_rect = left;
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  using namespace wm;
  if (Find(hwnd) == nullptr) return FALSE;
  while (HWND next = NextWindowToPaint(hwnd)) {
    SendMessage(next, WM_PAINT, 0, 0);
    // Without this, a procedure that handles WM_PAINT without BeginPaint would leave its window
    // invalid and the loop would never end. It also drops whatever the window invalidated of
    // itself while painting.
    ValidateRect(next, nullptr);
  }
  PresentChangedWindows();
  return TRUE;
}
