/*
 * Gives paint tests a surface to draw on and reads the result back from its pixel memory. The
 * constructor fills the whole surface with paper, and the ink functions rely on that: whatever is
 * not paper counts as drawn. They go through Pixel, which reduces a block of device pixels to one
 * logical pixel.
 */
#include "tests/paint/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/screen/screen.h"

namespace painttest {

Canvas::Canvas(int width, int height, int scale)
    : width_(width),
      height_(height),
      scale_(scale),
      surface_(paint_device::CreateSurface(width, height, scale)),
      dc_(paint_device::CreateContext(surface_, POINT{0, 0}, RECT{0, 0, width, height}, nullptr)) {
  FillRect(dc_, RECT{0, 0, width, height}, kPaper);
}

Canvas::~Canvas() {
  // The context draws on the surface, so it goes first.
  paint_device::DestroyContext(dc_);
  paint_device::DestroySurface(surface_);
}

COLORREF Canvas::DevicePixel(int x, int y) const {
  screen::Frame frame = paint_device::SurfaceFrame(surface_);
  uint32_t argb = 0;
  // The stride counts bytes per row, hence x * 4 for a 32-bit pixel; x and y are device pixels and
  // must lie inside the frame.
  std::memcpy(&argb, frame.pixels + y * frame.stride + x * 4, 4);
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

std::optional<COLORREF> Canvas::Pixel(int x, int y) const {
  // At scale 2 the logical pixel (12, 5) covers device pixels 24 to 25 by 10 to 11.
  COLORREF first = DevicePixel(x * scale_, y * scale_);
  for (int dy = 0; dy < scale_; ++dy)
    for (int dx = 0; dx < scale_; ++dx)
      if (DevicePixel(x * scale_ + dx, y * scale_ + dy) != first) return std::nullopt;
  return first;
}

RECT Canvas::InkBounds(const RECT& within) const {
  RECT bounds{};
  bool any = false;
  for (int y = std::max(within.top, 0); y < std::min(within.bottom, height_); ++y) {
    for (int x = std::max(within.left, 0); x < std::min(within.right, width_); ++x) {
      // A pixel whose device pixels differ comes back empty, which is not equal to paper, so
      // blurred edges count as ink.
      if (Pixel(x, y) == kPaper) continue;
      // The first ink pixel seeds the bounds; grown from the zero rect, left and top would stay at
      // 0.
      if (!any) bounds = RECT{x, y, x + 1, y + 1};
      any = true;
      bounds.left = std::min(bounds.left, x);
      bounds.top = std::min(bounds.top, y);
      bounds.right = std::max(bounds.right, x + 1);
      bounds.bottom = std::max(bounds.bottom, y + 1);
    }
  }
  return bounds;
}

bool Canvas::HasInk(const RECT& within) const {
  RECT bounds = InkBounds(within);
  return bounds.right > bounds.left;
}

bool Canvas::WritePng(const char* name) const {
  screen::Frame frame = paint_device::SurfaceFrame(surface_);
  // The cairo surface borrows the frame's memory, which is only read here; destroying it leaves
  // the pixels in place.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(frame.pixels), CAIRO_FORMAT_ARGB32, frame.width, frame.height, frame.stride);
  bool written = cairo_surface_write_to_png(image, name) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return written;
}

}  // namespace painttest
