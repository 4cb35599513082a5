/*
 * Owns the cairo image behind a surface: it is created, replaced on a size change, handed out as a
 * frame for the screen, and freed. The logical size and the scale are stored beside the image,
 * whose pixel size is derived from the two. Both are raised to at least 1 before an image is made.
 */
#include <algorithm>
#include <cmath>

#include "platform/screen/screen.h"
#include "platform/window/paint.h"
#include "platform/window/paint/cairo_records.h"

namespace paint_device {

namespace {

// The sizes are clamped to at least one pixel by the callers already.
cairo_surface_t* CreateImage(int logical_width, int logical_height, double scale) {
  // lround takes halves away from zero: 101 logical pixels at scale 1.5 are 151.5, which gives
  // 152.
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(logical_width * scale)),
                                    static_cast<int>(std::lround(logical_height * scale)));
}

}  // namespace

Surface* CreateSurface(int logical_width, int logical_height, double scale) {
  auto* surface = new Surface;
  surface->scale = std::max(scale, 1.0);
  surface->logical_width = std::max(logical_width, 1);
  surface->logical_height = std::max(logical_height, 1);
  surface->image = CreateImage(surface->logical_width, surface->logical_height, surface->scale);
  return surface;
}

void DestroySurface(Surface* surface) {
  if (surface == nullptr) return;
  cairo_surface_destroy(surface->image);
  delete surface;
}

void ResizeSurface(Surface* surface, int logical_width, int logical_height) {
  if (surface == nullptr) return;
  logical_width = std::max(logical_width, 1);
  logical_height = std::max(logical_height, 1);
  // Compared after clamping, so a request for 0 x 0 on a 1 x 1 surface keeps its image.
  if (logical_width == surface->logical_width && logical_height == surface->logical_height) return;
  cairo_surface_t* resized = CreateImage(logical_width, logical_height, surface->scale);
  cairo_t* cr = cairo_create(resized);
  // SOURCE copies colour and alpha as they are instead of blending them. The copy is one device
  // pixel to one, anchored at the top-left corner.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface->image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The drawing context held a reference to the old image as its source, so it is destroyed first.
  cairo_surface_destroy(surface->image);
  surface->image = resized;
  surface->logical_width = logical_width;
  surface->logical_height = logical_height;
}

screen::Frame SurfaceFrame(Surface* surface) {
  if (surface == nullptr) return {};
  // Cairo requires a flush before the pixels are read directly. The data pointer belongs to the
  // image, so the frame must not be used once the surface is resized or destroyed.
  cairo_surface_flush(surface->image);
  return screen::Frame{cairo_image_surface_get_data(surface->image), cairo_image_surface_get_width(surface->image),
                       cairo_image_surface_get_height(surface->image), cairo_image_surface_get_stride(surface->image)};
}

}  // namespace paint_device
