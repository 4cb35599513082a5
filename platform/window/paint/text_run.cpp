/*
 * Walks UTF-8 text character by character, either adding up glyph advances or placing the glyphs
 * for cairo. Both walks decode and advance in the same way, so a change to one must be made to the
 * other. Drawing first sorts the glyphs by font face, then shows one batch per face.
 */
#include "platform/window/paint/text_run.h"

#include <algorithm>
#include <vector>

#include "platform/kernel/text_units.h"
#include "platform/window/paint/cairo_records.h"

namespace paint_device {

int RunWidth(const HFONT__& font, std::string_view text) {
  int width = 0;
  for (size_t at = 0; at < text.size();) {
    size_t length = 0;
    width += GlyphOf(font, text::DecodeAt(text, at, &length)).advance;
    at += length;
  }
  return width;
}

void DrawRun(cairo_t* cr, const HFONT__& font, COLORREF color, int x, int y, std::string_view text, int underline) {
  if (cr == nullptr || text.empty()) return;
  // Callers give the top of the line, while cairo places glyphs on the baseline.
  int baseline = y + font.metrics.tmAscent;
  // One run of glyphs for each face they come from: the font's own first.
  std::vector<std::pair<cairo_font_face_t*, std::vector<cairo_glyph_t>>> runs{{font.face, {}}};
  runs.front().second.reserve(text.size());
  int pen = x;
  int underline_x = 0;
  int underline_width = 0;
  for (size_t at = 0; at < text.size();) {
    size_t length = 0;
    const Glyph& glyph = GlyphOf(font, text::DecodeAt(text, at, &length));
    // Offsets are compared at character starts, so one that points inside a multi-byte character
    // underlines nothing.
    if (static_cast<int>(at) == underline) {
      underline_x = pen;
      underline_width = glyph.advance;
    }
    // A glyph that is not drawn still moves the pen below, so what follows keeps its place.
    if (glyph.drawn) {
      cairo_font_face_t* face = glyph.fallback != nullptr ? glyph.fallback : font.face;
      auto run = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.first == face; });
      // Inserting may move the vector's storage, so the iterator is taken anew from insert.
      if (run == runs.end()) run = runs.insert(runs.end(), {face, {}});
      run->second.push_back(cairo_glyph_t{glyph.index, double(pen), double(baseline)});
    }
    pen += glyph.advance;
    at += length;
  }
  cairo_save(cr);
  cairo_set_font_size(cr, font.pixel_size);
  cairo_set_font_options(cr, TextOptions());
  SetSourceColor(cr, color);
  for (const auto& [face, glyphs] : runs) {
    cairo_set_font_face(cr, face);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
  if (underline_width > 0) {
    cairo_rectangle(cr, underline_x, baseline + 1, underline_width, 1);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace paint_device
