#include "frontend/program_icon.h"

#include <array>
#include <cstdint>
#include <vector>

#include "resources/icon_drawing.h"

void ShowProgramIcon(screen::Screen& desktop) {
  // The design size first; the others are what task bars and switchers ask
  // for, at one scale or another.
  constexpr std::array<int, 6> kSizes{32, 16, 24, 48, 64, 128};
  std::vector<std::vector<uint32_t>> drawn;
  std::vector<screen::Frame> frames;
  drawn.reserve(kSizes.size());
  frames.reserve(kSizes.size());
  for (int size : kSizes) drawn.push_back(ProgramIconPixels(size));
  for (size_t i = 0; i < kSizes.size(); ++i)
    frames.push_back(
        screen::Frame{reinterpret_cast<const uint8_t*>(drawn[i].data()), kSizes[i], kSizes[i], kSizes[i] * 4});
  desktop.SetProgramIcon(frames);
}
