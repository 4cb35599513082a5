// Icons: a handle for each picture loaded, and the picture drawn.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/window/paint.h"
#include "platform/window/paint/cairo_records.h"
#include "platform/window/paint/standard_icons.h"
#include "platform/window/window_manager.h"

namespace {

// An icon handle is its picture's place in this list plus one; loading the
// same picture again gives the same handle.
std::vector<const IconTemplate*>& LoadedIcons() {
  static std::vector<const IconTemplate*> icons;
  return icons;
}

// The icon's own pixels, 0xAARRGGBB, transparent where it is.
cairo_surface_t* IconImage(const IconTemplate& image) {
  cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  auto* data = cairo_image_surface_get_data(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  for (int row = 0; row < image.height && row < static_cast<int>(image.rows.size()); ++row) {
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride);
    const char* in = image.rows[row];
    for (int column = 0; column < image.width && in[column] != '\0'; ++column) {
      const int index = PaletteIndex(in[column]);
      const COLORREF color = index >= 0 ? StandardPaletteColor(index) : 0;
      out[column] = index < 0 ? 0 : 0xFF000000u | GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color);
    }
  }
  cairo_surface_mark_dirty(pixels);
  return pixels;
}

HICON HandleOf(const IconTemplate* icon) {
  if (icon == nullptr) return nullptr;
  auto& icons = LoadedIcons();
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i] == icon) return reinterpret_cast<HICON>(i + 1);
  icons.push_back(icon);
  return reinterpret_cast<HICON>(icons.size());
}

}  // namespace

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  return HandleOf(instance != nullptr ? FindIconTemplate(instance, name) : paint_device::StandardIcon(name));
}

const IconTemplate* GetIconTemplate(HICON icon) {
  auto index = reinterpret_cast<uintptr_t>(icon);
  auto& icons = LoadedIcons();
  return (index == 0 || index > icons.size()) ? nullptr : icons[index - 1];
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  HDC__* context = paint_device::Resolve(hdc);
  const IconTemplate* image = GetIconTemplate(icon);
  if (context == nullptr || image == nullptr) return FALSE;
  cairo_t* cr = context->cr;
  if (cr == nullptr) return TRUE;
  cairo_surface_t* pixels = IconImage(*image);
  cairo_save(cr);
  cairo_set_source_surface(cr, pixels, x, y);
  // Whole multiples keep every pixel of the drawing square; between them
  // the pixels are blended, not some drawn wider than others.
  cairo_matrix_t device;
  cairo_get_matrix(cr, &device);
  const bool whole = device.xx == std::floor(device.xx);
  cairo_pattern_set_filter(cairo_get_source(cr), whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, x, y, image->width, image->height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(pixels);
  return TRUE;
}
