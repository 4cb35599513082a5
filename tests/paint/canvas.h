#pragma once
// A surface with one context over all of it, on a paper colour no drawing
// call uses, read back per logical pixel.
#include <optional>

#include "platform/window/paint.h"

namespace painttest {

constexpr COLORREF kPaper = RGB(30, 160, 90);
constexpr COLORREF kInk = RGB(200, 20, 40);

class Canvas {
 public:
  Canvas(int width, int height, int scale);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  int scale() const { return scale_; }
  paint_device::Surface* surface() const { return surface_; }

  COLORREF DevicePixel(int x, int y) const;
  // The colour of a logical pixel when all its device pixels agree, which is
  // what crisp means; empty when they differ.
  std::optional<COLORREF> Pixel(int x, int y) const;
  // The smallest logical rect holding every pixel that is not paper; empty
  // (all zero) when there is none.
  RECT InkBounds(const RECT& within) const;
  bool HasInk(const RECT& within) const;
  bool WritePng(const char* name) const;  // into the test's working directory

 private:
  int width_, height_, scale_;
  paint_device::Surface* surface_;
  HDC dc_;
};

}  // namespace painttest
