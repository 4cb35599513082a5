#include <array>

#include "platform/window/paint.h"
#include "platform/window/paint/device.h"
#include "platform/window/window_manager.h"

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  HDC__* context = paint_device::Resolve(hdc);
  const IconTemplate* image = GetIconTemplate(icon);
  if (context == nullptr || image == nullptr) return FALSE;
  cairo_t* cr = context->cr;
  if (cr == nullptr) return TRUE;
  // One path a palette colour: sixteen fills however large the icon is.
  std::array<bool, 16> used{};
  for (int row = 0; row < image->height && row < static_cast<int>(image->rows.size()); ++row) {
    const char* pixels = image->rows[row];
    for (int column = 0; column < image->width && pixels[column] != '\0'; ++column) {
      int index = PaletteIndex(pixels[column]);
      if (index >= 0) used[index] = true;
    }
  }
  for (int index = 0; index < 16; ++index) {
    if (!used[index]) continue;
    cairo_new_path(cr);
    for (int row = 0; row < image->height && row < static_cast<int>(image->rows.size()); ++row) {
      const char* pixels = image->rows[row];
      for (int column = 0; column < image->width && pixels[column] != '\0'; ++column)
        if (PaletteIndex(pixels[column]) == index) cairo_rectangle(cr, x + column, y + row, 1, 1);
    }
    paint_device::SetSourceColor(cr, StandardPaletteColor(index));
    cairo_fill(cr);
  }
  return TRUE;
}
