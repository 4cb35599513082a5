#include <algorithm>
#include <cstdlib>

#include "platform/window/paint.h"
#include "platform/window/paint/cairo_records.h"

namespace {

using paint_device::DrawingContext;
using paint_device::SetSourceColor;

void FillCells(cairo_t* cr, const RECT& rect, COLORREF color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;  // cairo would fill an inverted rect
  SetSourceColor(cr, color);
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_fill(cr);
}

// A one-pixel outline is the rect minus its inside, filled even-odd, so its
// edges sit on whole pixels whatever the scale.
void FrameCells(cairo_t* cr, const RECT& rect, COLORREF color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  SetSourceColor(cr, color);
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (rect.right - rect.left > 2 && rect.bottom - rect.top > 2)
    cairo_rectangle(cr, rect.left + 1, rect.top + 1, rect.right - rect.left - 2, rect.bottom - rect.top - 2);
  cairo_save(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_restore(cr);
}

// An ellipse is smoothed, unlike the edges: a stair-stepped circle reads as a
// mistake at a high scale.
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
  cairo_restore(cr);
}

}  // namespace

void FillRect(HDC hdc, const RECT& rect, COLORREF color) {
  if (cairo_t* cr = DrawingContext(hdc)) FillCells(cr, rect, color);
}

void FrameRect(HDC hdc, const RECT& rect, COLORREF color) {
  if (cairo_t* cr = DrawingContext(hdc)) FrameCells(cr, rect, color);
}

void SetPixel(HDC hdc, int x, int y, COLORREF color) {
  if (cairo_t* cr = DrawingContext(hdc)) FillCells(cr, RECT{x, y, x + 1, y + 1}, color);
}

void DrawLine(HDC hdc, POINT from, POINT to, COLORREF color) {
  cairo_t* cr = DrawingContext(hdc);
  if (cr == nullptr) return;
  if (from.y == to.y) {
    FillCells(cr, RECT{std::min(from.x, to.x + 1), from.y, std::max(from.x + 1, to.x), from.y + 1}, color);
    return;
  }
  if (from.x == to.x) {
    FillCells(cr, RECT{from.x, std::min(from.y, to.y + 1), from.x + 1, std::max(from.y + 1, to.y)}, color);
    return;
  }
  // Bresenham, one cell a step, so a slanted line is as crisp as a straight one.
  SetSourceColor(cr, color);
  cairo_new_path(cr);
  int dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
  int dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
  int error = dx + dy;
  for (int x = from.x, y = from.y; x != to.x || y != to.y;) {
    cairo_rectangle(cr, x, y, 1, 1);
    int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += sx;
    }
    if (doubled <= dx) {
      error += dx;
      y += sy;
    }
  }
  cairo_fill(cr);
}

void FillEllipse(HDC hdc, const RECT& rect, COLORREF fill) {
  cairo_t* cr = DrawingContext(hdc);
  if (cr == nullptr || rect.right <= rect.left || rect.bottom <= rect.top) return;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  SetSourceColor(cr, fill);
  EllipsePath(cr, (rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0, (rect.right - rect.left) / 2.0,
              (rect.bottom - rect.top) / 2.0);
  cairo_fill(cr);
  cairo_restore(cr);
}

void FrameEllipse(HDC hdc, const RECT& rect, COLORREF color) {
  cairo_t* cr = DrawingContext(hdc);
  if (cr == nullptr || rect.right - rect.left < 2 || rect.bottom - rect.top < 2) return;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  SetSourceColor(cr, color);
  // The stroke runs half a pixel inside the rect, so the ring stays within it.
  EllipsePath(cr, (rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0, (rect.right - rect.left - 1) / 2.0,
              (rect.bottom - rect.top - 1) / 2.0);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_restore(cr);
}
