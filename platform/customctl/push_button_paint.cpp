// A bevelled push button with a glyph for the standard commands: a green
// check for OK, a red cross for Cancel, a blue question mark for help.
#include <algorithm>

#include "platform/customctl/control_looks.h"
#include "platform/window/paint.h"

namespace {

constexpr COLORREF kCheckGreen = RGB(0, 128, 0);
constexpr COLORREF kCrossRed = RGB(192, 0, 0);
constexpr COLORREF kQuestionBlue = RGB(0, 0, 160);
constexpr int kGap = 3;  // between glyph and text, and around the content

// A stroke `thickness` pixels wide, drawn as parallel lines one pixel apart vertically.
void Stroke(HDC hdc, POINT from, POINT to, int thickness, COLORREF color) {
  for (int i = 0; i < thickness; ++i) DrawLine(hdc, {from.x, from.y + i}, {to.x, to.y + i}, color);
}

void PaintGlyph(HDC hdc, Glyph glyph, const RECT& box, bool enabled) {
  int size = box.right - box.left;
  int thickness = std::max(2, size / 4);
  int x = box.left, y = box.top;
  auto at = [&](int fx, int fy) { return POINT{x + size * fx / 10, y + size * fy / 10}; };
  COLORREF disabled = GetSysColor(COLOR_GRAYTEXT);
  // In high contrast the glyphs are drawn in the text's colour; their shapes tell them apart.
  auto ink = [](COLORREF color) { return GetPalette() == Palette::Standard ? color : GetSysColor(COLOR_BTNTEXT); };
  switch (glyph) {
    case Glyph::Check: {
      COLORREF color = enabled ? ink(kCheckGreen) : disabled;
      Stroke(hdc, at(1, 4), at(4, 7), thickness, color);
      Stroke(hdc, at(4, 7), at(9, 1), thickness, color);
      break;
    }
    case Glyph::Cross: {
      COLORREF color = enabled ? ink(kCrossRed) : disabled;
      Stroke(hdc, at(1, 1), at(8, 8), thickness, color);
      Stroke(hdc, at(8, 1), at(1, 8), thickness, color);
      break;
    }
    case Glyph::Question: {
      SetTextColor(hdc, enabled ? ink(kQuestionBlue) : disabled);
      // Twice, a pixel apart: bold without a font of its own.
      for (int shift = 0; shift < 2; ++shift) {
        RECT r = {box.left + shift, box.top, box.right + shift, box.bottom};
        DrawText(hdc, "?", 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
      break;
    }
    case Glyph::None:
      break;
  }
}

void PaintBevel(HDC hdc, RECT r, bool pressed) {
  if (pressed) {
    FrameRect(hdc, r, GetSysColor(COLOR_BTNSHADOW));
  } else {
    DrawEdge(hdc, r, Edge::Raised);
    // The second highlight line gives the old custom buttons their thicker bevel.
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    DrawLine(hdc, {r.left + 1, r.top + 1}, {r.right - 2, r.top + 1}, light);
    DrawLine(hdc, {r.left + 1, r.top + 1}, {r.left + 1, r.bottom - 2}, light);
  }
}

}  // namespace

void PaintPushButton(HDC hdc, const ButtonLook& look) {
  RECT r = look.rect;
  FillRect(hdc, r, GetSysColor(COLOR_BTNFACE));
  // The default button carries a black frame around its bevel.
  if (look.is_default) {
    FrameRect(hdc, r, GetSysColor(COLOR_3DDKSHADOW));
    r = InsetRect(r, 1);
  }
  PaintBevel(hdc, r, look.pressed);
  // The content keeps its place whether or not the button carries the
  // default frame, which moves with the focus.
  RECT inner = InsetRect(look.rect, 3);
  if (look.pressed) inner = {inner.left + 1, inner.top + 1, inner.right + 1, inner.bottom + 1};

  RECT text_size = {0, 0, 0, 0};
  DrawText(hdc, look.text, -1, &text_size, DT_SINGLELINE | DT_CALCRECT);
  int text_w = text_size.right - text_size.left, text_h = text_size.bottom - text_size.top;
  int inner_w = inner.right - inner.left, inner_h = inner.bottom - inner.top;
  bool has_glyph = look.glyph != Glyph::None;
  // As large as the text where there is room above it, never smaller than half of it.
  int glyph_above = std::min(text_h, inner_h - kGap - text_h);
  int glyph_beside = text_h * 3 / 4;

  // The glyph goes above the text where the button is tall enough, so that
  // a row of buttons with short and long words looks alike; else beside it
  // where both fit; else it is left out.
  RECT text_rect = inner;
  RECT content;
  if (has_glyph && glyph_above >= text_h / 2) {
    int glyph = glyph_above;
    int top = inner.top + (inner_h - glyph - text_h) / 2;
    int left = inner.left + (inner_w - glyph) / 2;
    PaintGlyph(hdc, look.glyph, {left, top, left + glyph, top + glyph}, look.enabled);
    text_rect = {inner.left, top + glyph, inner.right, top + glyph + text_h};
    int text_left = inner.left + (inner_w - text_w) / 2;
    content = {std::min(left, text_left), top, std::max(left + glyph, text_left + text_w), text_rect.bottom};
  } else if (has_glyph && glyph_beside + kGap + text_w <= inner_w - 2 * kGap) {
    int glyph = glyph_beside;
    int left = inner.left + (inner_w - glyph - kGap - text_w) / 2;
    int top = inner.top + (inner_h - glyph) / 2;
    PaintGlyph(hdc, look.glyph, {left, top, left + glyph, top + glyph}, look.enabled);
    text_rect = {left + glyph + kGap, inner.top, left + glyph + kGap + text_w, inner.bottom};
    content = {left, top, text_rect.right, top + glyph};
  } else {
    int text_left = inner.left + (inner_w - text_w) / 2;
    int text_top = inner.top + (inner_h - text_h) / 2;
    content = {text_left, text_top, text_left + text_w, text_top + text_h};
  }
  SetTextColor(hdc, GetSysColor(look.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawText(hdc, look.text, -1, &text_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

  if (look.focused) {
    RECT ring = {content.left - 2, content.top - 1, content.right + 2, content.bottom + 1};
    ring = {std::max(ring.left, inner.left), std::max(ring.top, inner.top), std::min(ring.right, inner.right),
            std::min(ring.bottom, inner.bottom)};
    DrawFocusRect(hdc, ring);
  }
}
