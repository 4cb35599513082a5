/*
 * Copies a headless window's frame into plain RGB pixels and answers questions about them in
 * logical coordinates. Of takes the copy, so a Picture does not change with the screen's later
 * frames; DarkPixels and DifferenceFrom then use the stored scale to move between logical rects
 * and device pixels.
 */
#include "tests/paint/picture.h"

#include <algorithm>
#include <cstring>

namespace painttest {

Picture Picture::Of(const screen::HeadlessScreen& screen, screen::NativeId window, int scale) {
  Picture picture;
  const screen::HeadlessScreen::WindowState* state = screen.Window(window);
  // An unknown window or one without pixels gives a 0 x 0 picture.
  if (state == nullptr || state->pixels.empty()) return picture;
  picture.width = state->frame_width;
  picture.height = state->frame_height;
  picture.scale = scale;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      uint32_t argb;
      std::memcpy(&argb, state->pixels.data() + y * state->frame_stride + x * 4, 4);
      // The mask drops alpha, so it cannot count as a difference between frames.
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = argb & 0xFFFFFF;
    }
  }
  return picture;
}

int Picture::DarkPixels(const RECT& r) const {
  int dark = 0;
  for (int y = std::max(r.top, 0) * scale; y < std::min(r.bottom * scale, height); ++y) {
    for (int x = std::max(r.left, 0) * scale; x < std::min(r.right * scale, width); ++x) {
      uint32_t p = At(x, y);
      // The weights add up to 100, which keeps the result in 0 to 255: pure red gives 76 and
      // counts as dark, a mid grey of 128 does not.
      int luminance = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
      dark += luminance < 90;
    }
  }
  return dark;
}

RECT Picture::DifferenceFrom(const Picture& other) const {
  RECT bounds{};
  bool any = false;
  for (int y = 0; y < std::min(height, other.height); ++y) {
    for (int x = 0; x < std::min(width, other.width); ++x) {
      if (At(x, y) == other.At(x, y)) continue;
      RECT cell{x / scale, y / scale, x / scale + 1, y / scale + 1};
      // The first cell replaces the zero rect, because a union with it would stretch the bounds to
      // the origin.
      bounds = any ? Union(bounds, cell) : cell;
      any = true;
    }
  }
  return bounds;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace painttest
