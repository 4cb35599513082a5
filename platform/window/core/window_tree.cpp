// The relations, places and state of windows: what the window manager asks of
// a window, and the public questions about one.
#include "platform/window/core/window_tree.h"

#include <algorithm>

#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

namespace wm {

// Climbs from hwnd through its parents and stops at the first top-level window, so an owner does
// not count as an ancestor. The handle is compared before that stop, which lets a top-level window
// be within itself.
bool IsWithin(HWND ancestor, HWND hwnd) {
  for (Window* window = Find(hwnd); window != nullptr; window = Find(window->parent)) {
    if (window->handle == ancestor) return true;
    if (IsTopLevel(*window)) return false;
  }
  return false;
}

// Adds up the corners on the way to the top-level window, that one included: a button at (10, 20)
// in a window at (100, 50) gives (110, 70).
POINT ScreenOrigin(HWND hwnd) {
  POINT origin;
  for (Window* window = Find(hwnd); window != nullptr; window = IsTopLevel(*window) ? nullptr : Find(window->parent)) {
    origin.x += window->rect.left;
    origin.y += window->rect.top;
  }
  return origin;
}

// The same climb, but it ends before the top-level window's own corner is added: the button at
// (10, 20) stays at (10, 20) wherever the window stands.
POINT OriginInTopLevel(HWND hwnd) {
  POINT origin;
  for (Window* window = Find(hwnd); window != nullptr && !IsTopLevel(*window); window = Find(window->parent)) {
    origin.x += window->rect.left;
    origin.y += window->rect.top;
  }
  return origin;
}

// Goes down one level per call, taking off each child's corner so that the point is in that
// child's client coordinates. A hidden or dying child is passed over with everything in it; a
// disabled one is still hit. The point is not tested against hwnd itself, so the caller must do
// that.
HWND DescendantAt(HWND hwnd, POINT client_pt) {
  Window* window = Find(hwnd);
  if (window == nullptr) return nullptr;
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
    Window* child = Find(*it);
    if (child == nullptr || child->destroying || (child->style & WS_VISIBLE) == 0) continue;
    if (!RectContains(child->rect, client_pt)) continue;
    return DescendantAt(child->handle, {client_pt.x - child->rect.left, client_pt.y - child->rect.top});
  }
  return hwnd;
}

RECT RectOfSize(int width, int height) { return RECT{0, 0, width, height}; }

// Right and bottom lie outside, so neighbours sharing an edge never both contain a point: left 0,
// right 10 holds x from 0 to 9.
bool RectContains(const RECT& rect, POINT pt) {
  return pt.x >= rect.left && pt.x < rect.right && pt.y >= rect.top && pt.y < rect.bottom;
}

// Touching edges do not intersect: 0 to 10 and 10 to 20 give left 10 and right 10, which is empty.
// The result is complete before out is written, so out may point to a or b; it may also be null
// when only the answer matters.
bool RectsIntersect(const RECT& a, const RECT& b, RECT* out) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  bool any = r.left < r.right && r.top < r.bottom;
  if (out != nullptr) *out = any ? r : RECT{};
  return any;
}

// An empty rectangle still counts with its corners: joined with one at 0, 0 the result stretches
// to the origin. Callers with nothing to join must leave the call out.
RECT UnionRects(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT OffsetRectBy(const RECT& rect, int dx, int dy) {
  return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

}  // namespace wm

BOOL IsWindow(HWND hwnd) { return wm::Find(hwnd) != nullptr; }

BOOL IsWindowVisible(HWND hwnd) { return wm::IsShownAndAlive(hwnd) ? TRUE : FALSE; }

BOOL IsWindowEnabled(HWND hwnd) {
  wm::Window* window = wm::Find(hwnd);
  return window != nullptr && (window->style & WS_DISABLED) == 0;
}

// The stored rectangle has no separate frame, so this has the same size as GetWindowRect's result
// and differs only in starting at 0, 0.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = wm::RectOfSize(window->rect.right - window->rect.left, window->rect.bottom - window->rect.top);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr || rect == nullptr) return FALSE;
  // A child's rectangle is relative to its parent, so its place comes from the climb and only its
  // size from the rectangle.
  POINT origin = wm::ScreenOrigin(hwnd);
  *rect = RECT{origin.x, origin.y, origin.x + window->rect.right - window->rect.left,
               origin.y + window->rect.bottom - window->rect.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (wm::Find(hwnd) == nullptr || pt == nullptr) return FALSE;
  POINT origin = wm::ScreenOrigin(hwnd);
  pt->x += origin.x;
  pt->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (wm::Find(hwnd) == nullptr || pt == nullptr) return FALSE;
  POINT origin = wm::ScreenOrigin(hwnd);
  pt->x -= origin.x;
  pt->y -= origin.y;
  return TRUE;
}

// The stack keeps the topmost window last, hence the walk from its end. The first shown window
// that contains the point decides, even if it is disabled; windows below it are not asked.
HWND WindowFromPoint(POINT screen_pt) {
  const auto& stack = wm::TopLevelStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    wm::Window* top = wm::Find(*it);
    if (top == nullptr || top->destroying || (top->style & WS_VISIBLE) == 0) continue;
    if (!wm::RectContains(top->rect, screen_pt)) continue;
    return wm::DescendantAt(top->handle, {screen_pt.x - top->rect.left, screen_pt.y - top->rect.top});
  }
  return nullptr;
}

HWND GetParent(HWND hwnd) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return nullptr;
  return wm::IsTopLevel(*window) ? window->owner : window->parent;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return nullptr;
  switch (relation) {
    case GW_CHILD:
      return window->children.empty() ? nullptr : window->children.front();
    case GW_OWNER:
      return wm::IsTopLevel(*window) ? window->owner : nullptr;
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      wm::Window* parent = wm::IsTopLevel(*window) ? nullptr : wm::Find(window->parent);
      // Top-level windows are listed from the top of the stack down.
      std::vector<HWND> siblings = parent != nullptr ? parent->children : wm::TopLevelStack();
      // With A, B, C from the bottom up, the list becomes C, B, A, so the next window after C is
      // B, the one beneath it. Children keep their creation order.
      if (parent == nullptr) std::reverse(siblings.begin(), siblings.end());
      auto it = std::find(siblings.begin(), siblings.end(), hwnd);
      if (it == siblings.end()) return nullptr;
      if (relation == GW_HWNDNEXT) return (it + 1 == siblings.end()) ? nullptr : *(it + 1);
      return it == siblings.begin() ? nullptr : *(it - 1);
    }
    default:
      return nullptr;
  }
}

// IsWithin counts a window as within itself, which is why equal handles are ruled out first.
BOOL IsChild(HWND parent, HWND hwnd) {
  return parent != hwnd && wm::Find(parent) != nullptr && wm::IsWithin(parent, hwnd);
}
