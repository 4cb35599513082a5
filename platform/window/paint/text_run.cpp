#include "platform/window/paint/text_run.h"

#include <vector>

#include "platform/window/paint/device.h"

namespace paint_device {

int RunWidth(const HFONT__& font, std::string_view text) {
  int width = 0;
  for (char c : text) width += font.advance[static_cast<unsigned char>(c)];
  return width;
}

void DrawRun(cairo_t* cr, const HFONT__& font, COLORREF color, int x, int y, std::string_view text, int underline) {
  if (cr == nullptr || text.empty()) return;
  int baseline = y + font.metrics.tmAscent;
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(text.size());
  int pen = x;
  int underline_x = 0;
  int underline_width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (static_cast<int>(i) == underline) {
      underline_x = pen;
      underline_width = font.advance[byte];
    }
    if (byte >= 0x20) glyphs.push_back(cairo_glyph_t{font.glyph[byte], double(pen), double(baseline)});
    pen += font.advance[byte];
  }
  cairo_save(cr);
  cairo_set_font_face(cr, font.face);
  cairo_set_font_size(cr, font.pixel_size);
  cairo_set_font_options(cr, TextOptions());
  SetSourceColor(cr, color);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  if (underline_width > 0) {
    cairo_rectangle(cr, underline_x, baseline + 1, underline_width, 1);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace paint_device
