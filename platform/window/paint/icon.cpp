// Icons: a handle for each picture loaded, and the picture drawn.
#include <array>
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
