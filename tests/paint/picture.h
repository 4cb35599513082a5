#pragma once
// A frame as the headless screen last showed it, read per logical pixel,
// with the differences between two frames and the ink in a region.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/headless/headless_screen.h"
#include "platform/window/win_types.h"

namespace painttest {

struct Picture {
  int width = 0, height = 0;  // device pixels
  int scale = 1;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB

  static Picture Of(const screen::HeadlessScreen& screen, screen::NativeId window, int scale);
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }  // device pixels
  uint32_t AtLogical(int x, int y) const { return At(x * scale, y * scale); }
  // Pixels inside `r` (logical) darker than text on any face of the scheme:
  // letters, not the dialog's texture or the controls' light edges.
  int DarkPixels(const RECT& r) const;
  // The logical rect holding every pixel that differs from `other`; empty
  // (all zero) when they are the same.
  RECT DifferenceFrom(const Picture& other) const;
};

bool Inside(const RECT& inner, const RECT& outer);
RECT Union(const RECT& a, const RECT& b);

}  // namespace painttest
