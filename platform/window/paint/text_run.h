#pragma once
// One line of code page 1252 text in a font: how wide it is, and drawing it
// with the same advances, so measuring and drawing never disagree.
#include <cairo.h>

#include <string_view>

#include "platform/window/paint/font.h"

namespace paint_device {

int RunWidth(const HFONT__& font, std::string_view text);
// Draws text with its top-left corner at x, y; underline: the index of the
// character to underline, or -1.
void DrawRun(cairo_t* cr, const HFONT__& font, COLORREF color, int x, int y, std::string_view text, int underline);

}  // namespace paint_device
