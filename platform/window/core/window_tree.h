#pragma once
// Relations and coordinates of windows, for the window manager's own use.
#include "platform/window/core/window_record.h"

namespace wm {

// hwnd is ancestor itself or one of its descendants.
bool IsWithin(HWND ancestor, HWND hwnd);
// The client origin of a window on the screen, and within its top-level window.
POINT ScreenOrigin(HWND hwnd);
POINT OriginInTopLevel(HWND hwnd);
// The visible descendant at a point of the window's client area, the window
// itself when none is there. Later children are painted over earlier ones,
// so they are hit first.
HWND DescendantAt(HWND hwnd, POINT client_pt);
RECT RectOfSize(int width, int height);
bool RectContains(const RECT& rect, POINT pt);
bool RectsIntersect(const RECT& a, const RECT& b, RECT* out);
RECT UnionRects(const RECT& a, const RECT& b);
RECT OffsetRectBy(const RECT& rect, int dx, int dy);

}  // namespace wm
