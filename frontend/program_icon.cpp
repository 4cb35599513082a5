#include "frontend/program_icon.h"

#include <cstdint>
#include <vector>

#include "platform/window/resources.h"
#include "resources/program_resources.h"

void ShowProgramIcon(HINSTANCE module, screen::Screen& desktop) {
  const IconTemplate* icon = FindIconTemplate(module, MAKEINTRESOURCE(kProgramIconId));
  if (icon == nullptr) return;
  // 0xAARRGGBB words; a transparent pixel stays 0.
  std::vector<uint32_t> pixels(static_cast<size_t>(icon->width) * icon->height, 0);
  for (int y = 0; y < icon->height; ++y) {
    for (int x = 0; x < icon->width; ++x) {
      int index = PaletteIndex(icon->rows[y][x]);
      if (index < 0) continue;
      COLORREF color = StandardPaletteColor(index);
      pixels[static_cast<size_t>(y) * icon->width + x] =
          0xFF000000u | GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color);
    }
  }
  desktop.SetProgramIcon(
      screen::Frame{reinterpret_cast<const uint8_t*>(pixels.data()), icon->width, icon->height, icon->width * 4});
}
