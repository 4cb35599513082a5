/*
 * Turns the icon's rows of palette characters into a cairo image, plain pixel words or SVG text.
 * The images start in OwnSize, which paints the table at one pixel a character; DrawProgramIcon
 * scales that, and ProgramIconPixels reads the scaled result back. ProgramIconSvg goes to the
 * table directly, without cairo. The functions share no changing state, and each frees the
 * surfaces it does not return.
 */
#include "resources/icon_drawing.h"

#include <sstream>

#include "resources/program_resources.h"

namespace {

// COLORREF has red in its lowest byte, cairo's word has it in bits 16 to 23: RGB(255, 0, 0), which
// is 0x0000FF, becomes 0xFFFF0000. At full alpha the premultiplied and the plain colour are the
// same.
uint32_t Argb(COLORREF color) {
  return 0xFF000000u | GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color);
}

cairo_surface_t* OwnSize() {
  const IconTemplate& icon = kKeyBoxIcon;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon.width, icon.height);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < icon.height; ++y) {
    // The stride is in bytes and may exceed four times the width, so the row's start is found
    // before the cast.
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < icon.width; ++x) {
      const int index = PaletteIndex(icon.rows[y][x]);
      row[x] = index < 0 ? 0 : Argb(StandardPaletteColor(index));
    }
  }
  // cairo must be told of pixels written behind its back before it draws from the surface.
  cairo_surface_mark_dirty(image);
  return image;
}

}  // namespace

cairo_surface_t* DrawProgramIcon(int size) {
  cairo_surface_t* own = OwnSize();
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(image);
  const double factor = double(size) / kKeyBoxIcon.width;
  // The scale has to be set before the source, which is fixed to the coordinates in force when it
  // is set.
  cairo_scale(cr, factor, factor);
  cairo_set_source_surface(cr, own, 0, 0);
  // Size 64 leaves no remainder by 32 and repeats pixels; 48 leaves 16 and is smoothed.
  cairo_pattern_set_filter(cairo_get_source(cr),
                           size % kKeyBoxIcon.width == 0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BEST);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(own);
  cairo_surface_flush(image);
  return image;
}

std::vector<uint32_t> ProgramIconPixels(int size) {
  cairo_surface_t* image = DrawProgramIcon(size);
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < size; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < size; ++x) {
      const uint32_t p = row[x];
      const uint32_t alpha = p >> 24;
      // The vector starts zeroed, so a transparent pixel stays 0, and the division by alpha below
      // never meets zero.
      if (alpha == 0) continue;
      // cairo keeps colours multiplied by their alpha; desktops take them plain.
      auto plain = [&](int shift) { return ((p >> shift & 0xFF) * 255 + alpha / 2) / alpha << shift; };
      // Half of alpha is added to round: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 =
      // 128.
      pixels[static_cast<size_t>(y) * size + x] = alpha << 24 | plain(16) | plain(8) | plain(0);
    }
  }
  cairo_surface_destroy(image);
  return pixels;
}

std::string ProgramIconSvg() {
  const IconTemplate& icon = kKeyBoxIcon;
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << icon.width << "\" height=\"" << icon.height
      << "\" viewBox=\"0 0 " << icon.width << ' ' << icon.height << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const int index = PaletteIndex(icon.rows[y][x]);
      if (index < 0) continue;
      char colour[8];
      // The mask drops the alpha byte; with it the number would have eight digits and be cut off,
      // as the buffer holds just '#', six digits and the terminator.
      std::snprintf(colour, sizeof colour, "#%06X", Argb(StandardPaletteColor(index)) & 0xFFFFFF);
      svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"1\" height=\"1\" fill=\"" << colour << "\"/>\n";
    }
  }
  svg << "</svg>\n";
  return svg.str();
}
