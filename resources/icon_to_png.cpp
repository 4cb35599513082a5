// Writes the program icon as a PNG for the desktop, scaled by a whole factor
// so that its pixels stay sharp: icon_to_png OUTPUT.png SCALE
#include <cairo.h>

#include <cstdio>
#include <cstdlib>

#include "resources/program_resources.h"

// Exits with 2 for bad arguments, 1 when the PNG cannot be written and 0 on success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon_to_png OUTPUT.png SCALE\n");
    return 2;
  }
  // atoi gives 0 for text that is no number, which the range check then refuses.
  const int scale = std::atoi(argv[2]);
  if (scale < 1 || scale > 16) {
    std::fprintf(stderr, "icon_to_png: SCALE must be 1 to 16\n");
    return 2;
  }
  const IconTemplate& icon = kKeyBoxIcon;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon.width * scale, icon.height * scale);
  cairo_t* cr = cairo_create(surface);
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const int index = PaletteIndex(icon.rows[y][x]);
      // A new ARGB32 surface is fully transparent, so skipping a pixel leaves it see-through.
      if (index < 0) continue;
      COLORREF color = StandardPaletteColor(index);
      cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
      // Whole coordinates keep the edges free of smoothing: at scale 4 the pixel (3, 2) fills
      // columns 12 to 15 and rows 8 to 11.
      cairo_rectangle(cr, x * scale, y * scale, scale, scale);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "icon_to_png: %s: %s\n", argv[1], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
