#include "platform/window/paint.h"
#include "platform/window/paint/cairo_records.h"

namespace {

struct Bevel {
  int top_left;
  int bottom_right;
};

// One ring of an edge: the top and left rows in one colour, the bottom and
// right rows in the other; the corners top-right and bottom-left go to the
// bottom-right colour, as the old platform drew them.
void DrawRing(cairo_t* cr, const RECT& r, Bevel bevel) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  paint_device::SetSourceColor(cr, GetSysColor(bevel.top_left));
  cairo_new_path(cr);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left - 1, 1);
  cairo_rectangle(cr, r.left, r.top + 1, 1, r.bottom - r.top - 2);
  cairo_fill(cr);
  paint_device::SetSourceColor(cr, GetSysColor(bevel.bottom_right));
  cairo_rectangle(cr, r.left, r.bottom - 1, r.right - r.left, 1);
  cairo_rectangle(cr, r.right - 1, r.top, 1, r.bottom - r.top - 1);
  cairo_fill(cr);
}

}  // namespace

void DrawEdge(HDC hdc, const RECT& rect, Edge edge) {
  cairo_t* cr = paint_device::DrawingContext(hdc);
  if (cr == nullptr) return;
  switch (edge) {
    case Edge::Raised:
      DrawRing(cr, rect, {COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW});
      DrawRing(cr, InsetRect(rect, 1), {COLOR_BTNFACE, COLOR_BTNSHADOW});
      break;
    case Edge::Sunken:
      DrawRing(cr, rect, {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT});
      DrawRing(cr, InsetRect(rect, 1), {COLOR_3DDKSHADOW, COLOR_BTNFACE});
      break;
    case Edge::RaisedThin:
      DrawRing(cr, rect, {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW});
      break;
    case Edge::SunkenThin:
      DrawRing(cr, rect, {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT});
      break;
    case Edge::Etched:
      DrawRing(cr, rect, {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT});
      DrawRing(cr, InsetRect(rect, 1), {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW});
      break;
  }
}

void DrawFocusRect(HDC hdc, const RECT& rect) {
  cairo_t* cr = paint_device::DrawingContext(hdc);
  if (cr == nullptr || rect.right <= rect.left || rect.bottom <= rect.top) return;
  // A checkerboard laid over the frame: every other pixel, counted from the
  // top-left corner, so the dots meet evenly at every corner.
  paint_device::SetSourceColor(cr, GetSysColor(COLOR_WINDOWTEXT));
  cairo_new_path(cr);
  auto dot = [&](int x, int y) {
    if ((x - rect.left + y - rect.top) % 2 == 0) cairo_rectangle(cr, x, y, 1, 1);
  };
  for (int x = rect.left; x < rect.right; ++x) {
    dot(x, rect.top);
    if (rect.bottom - 1 > rect.top) dot(x, rect.bottom - 1);
  }
  for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
    dot(rect.left, y);
    if (rect.right - 1 > rect.left) dot(rect.right - 1, y);
  }
  cairo_fill(cr);
}
