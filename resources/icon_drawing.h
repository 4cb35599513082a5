#pragma once
// The program icon at any size, drawn from the one table the program shows:
// whole multiples of its 32 pixels stay square pixels, other sizes are
// scaled smoothly.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

// A square cairo image of `size` pixels (premultiplied ARGB32); the caller
// destroys it.
cairo_surface_t* DrawProgramIcon(int size);

// The same as 0xAARRGGBB words, not premultiplied, row by row.
std::vector<uint32_t> ProgramIconPixels(int size);

// The icon as a scalable SVG document: one square a pixel.
std::string ProgramIconSvg();
