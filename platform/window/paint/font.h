#pragma once
// A font underneath its handle: a fontconfig-chosen face at a pixel size,
// with the advance of every code page 1252 character measured once. Widths
// come from hinted metrics at the logical size, so text lays out the same at
// every scale and a measured width is exactly where drawing ends.
#include <cairo.h>

#include <array>

#include "platform/window/paint.h"

struct HFONT__ {
  cairo_font_face_t* face = nullptr;
  double pixel_size = 0;  // half pixels are allowed: they bring the base units home
  TEXTMETRIC metrics;
  SIZE base_units;
  std::array<unsigned long, 256> glyph{};  // glyph index of each code page 1252 byte
  std::array<int, 256> advance{};          // logical pixels
};

namespace paint_device {

// The live font behind a handle; the system font for nullptr or a stale handle.
const HFONT__& FontOf(HFONT font);
// Font options of every text drawn: smoothed glyphs, metrics on whole pixels.
const cairo_font_options_t* TextOptions();

}  // namespace paint_device
