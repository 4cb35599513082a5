#pragma once
// A font underneath its handle: a fontconfig-chosen face at a pixel size,
// with the advance of each character measured once: Latin-1 at the start,
// any other character when it is first met. A character the face lacks is
// taken from another installed face that has it, at the same size.
// Widths come from hinted metrics at the logical size, so text lays out the
// same at every scale and a measured width is exactly where drawing ends.
#include <cairo.h>

#include <array>
#include <unordered_map>

#include "platform/window/paint.h"

namespace paint_device {

struct Glyph {
  unsigned long index = 0;
  int advance = 0;                        // logical pixels
  bool drawn = false;                     // control characters draw nothing and take no room
  cairo_font_face_t* fallback = nullptr;  // the face it comes from when not the font's own
};

}  // namespace paint_device

struct HFONT__ {
  cairo_font_face_t* face = nullptr;
  cairo_scaled_font_t* scaled = nullptr;  // at the logical size, for measuring
  double pixel_size = 0;                  // half pixels are allowed: they bring the base units home
  TEXTMETRIC metrics;
  SIZE base_units;
  std::array<paint_device::Glyph, 256> latin1{};  // measured at once: nearly every character drawn
  mutable std::unordered_map<char32_t, paint_device::Glyph> others;
  mutable std::unordered_map<cairo_font_face_t*, cairo_scaled_font_t*> fallbacks;  // at the logical size
};

namespace paint_device {

// The live font behind a handle; the system font for nullptr or a stale handle.
const HFONT__& FontOf(HFONT font);
// The glyph of one character; a character that no installed face has shows
// the font's mark for a missing glyph.
const Glyph& GlyphOf(const HFONT__& font, char32_t ch);
// Font options of every text drawn: smoothed glyphs, metrics on whole pixels.
const cairo_font_options_t* TextOptions();

}  // namespace paint_device
