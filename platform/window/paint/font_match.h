#pragma once
// Finding an installed face through fontconfig.
#include <cairo.h>

namespace paint_device {

// The closest face to `family` (a list such as "DejaVu Sans,sans-serif" is
// fine) that holds every letter and sign of Western Europe, or failing that the
// closest face at all; nullptr only when fontconfig knows no font.
cairo_font_face_t* MatchFace(const char* family);

// An installed face that has `ch`, the closest to a plain sans-serif; nullptr
// when none has it. Faces are kept for the run: the result is borrowed.
cairo_font_face_t* FaceHolding(char32_t ch);

}  // namespace paint_device
