// The bar: a well pressed into the dialog, filled from the left in the
// selection colour.
#include <algorithm>

#include "frontend/progress_bar.h"
#include "platform/window/paint.h"

namespace {

constexpr int kWellEdge = 2;  // the sunken edge's width

}  // namespace

RECT FilledPart(const RECT& rect, int share) {
  RECT inner = InsetRect(rect, kWellEdge);
  const int width = std::max(0, inner.right - inner.left);
  const int clamped = std::clamp(share, 0, kProgressBarWhole);
  inner.right = inner.left + static_cast<int>(static_cast<int64_t>(width) * clamped / kProgressBarWhole);
  return inner;
}

void PaintProgressBar(HDC hdc, const ProgressBarLook& look) {
  DrawEdge(hdc, look.rect, Edge::Sunken);
  const RECT well = InsetRect(look.rect, kWellEdge);
  if (well.right <= well.left || well.bottom <= well.top) return;
  const RECT filled = FilledPart(look.rect, look.share);
  FillRect(hdc, filled, GetSysColor(COLOR_HIGHLIGHT));
  FillRect(hdc, RECT{filled.right, well.top, well.right, well.bottom}, GetSysColor(COLOR_WINDOW));
}
