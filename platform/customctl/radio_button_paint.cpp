// An automatic radio button drawn as a recessed diamond, as the old custom
// controls drew theirs, with a dark blue diamond inside when it is checked.
#include <algorithm>
#include <cstdlib>

#include "platform/customctl/control_looks.h"
#include "platform/window/paint.h"

namespace {

constexpr COLORREF kMarkBlue = RGB(0, 0, 128);
constexpr int kTextGap = 4;

// A diamond `size` pixels across (odd) with its top-left corner at (x, y),
// filled row by row; the edges lie in the upper half in shadow, in the
// lower half in light, so that it looks pressed into the dialog.
void PaintDiamond(HDC hdc, int x, int y, int size, COLORREF fill, COLORREF upper_edge, COLORREF lower_edge) {
  int half = size / 2;
  for (int row = 0; row < size; ++row) {
    int reach = half - std::abs(row - half);
    int left = x + half - reach, right = x + half + reach;
    if (right > left + 1) DrawLine(hdc, {left + 1, y + row}, {right, y + row}, fill);
    // The left corner still lies in shadow, the right one already in light.
    SetPixel(hdc, left, y + row, row <= half ? upper_edge : lower_edge);
    SetPixel(hdc, right, y + row, row < half ? upper_edge : lower_edge);
  }
}

}  // namespace

void PaintRadioButton(HDC hdc, const RadioLook& look) {
  const RECT& r = look.rect;
  int height = r.bottom - r.top;
  TEXTMETRIC metrics;
  GetTextMetrics(hdc, &metrics);
  int size = std::min(height, std::max(9, metrics.tmAscent)) | 1;
  int top = r.top + (height - size) / 2;

  COLORREF fill = (look.pressed || !look.enabled) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
  // Two rings, as a sunken well has two steps of shadow and light.
  PaintDiamond(hdc, r.left, top, size, fill, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  PaintDiamond(hdc, r.left + 1, top + 1, size - 2, fill, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNFACE));
  if (look.checked) {
    int inset = std::max(3, size / 4);
    int mark = size - 2 * inset;
    COLORREF ink = GetPalette() == Palette::Standard ? kMarkBlue : GetSysColor(COLOR_BTNTEXT);
    COLORREF color = look.enabled ? ink : GetSysColor(COLOR_GRAYTEXT);
    if (mark > 0) PaintDiamond(hdc, r.left + inset, top + inset, mark | 1, color, color, color);
  }

  RECT text_rect = {r.left + size + kTextGap, r.top, r.right, r.bottom};
  RECT measured = {0, 0, 0, 0};
  DrawText(hdc, look.text, -1, &measured, DT_SINGLELINE | DT_CALCRECT);
  SetTextColor(hdc, GetSysColor(look.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawText(hdc, look.text, -1, &text_rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (look.focused) {
    int text_h = measured.bottom - measured.top;
    int text_top = r.top + (height - text_h) / 2;
    RECT ring = {text_rect.left - 1, std::max<int>(r.top, text_top - 1),
                 std::min<int>(r.right, text_rect.left + measured.right - measured.left + 1),
                 std::min<int>(r.bottom, text_top + text_h + 1)};
    DrawFocusRect(hdc, ring);
  }
}
