#pragma once
// One line of UTF-8 text in a font: how wide it is, and drawing it with the
// same advances, so measuring and drawing never disagree. A byte that starts
// no UTF-8 character (a file name need not be UTF-8) shows as U+FFFD.
#include <cairo.h>

#include <string_view>

#include "platform/window/paint/font.h"

namespace paint_device {

int RunWidth(const HFONT__& font, std::string_view text);
// Draws text with its top-left corner at x, y; underline: the byte offset of
// the character to underline, or -1.
void DrawRun(cairo_t* cr, const HFONT__& font, COLORREF color, int x, int y, std::string_view text, int underline);

}  // namespace paint_device
