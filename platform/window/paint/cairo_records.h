#pragma once
// What a surface and a paint context are underneath the handles: a cairo image
// in device pixels, and a cairo context already scaled, shifted and clipped so
// that drawing code speaks logical client coordinates only.
#include <cairo.h>

#include <vector>

#include "platform/window/win_types.h"

namespace paint_device {

struct Surface {
  cairo_surface_t* image = nullptr;
  int logical_width = 0;
  int logical_height = 0;
  double scale = 1;
};

}  // namespace paint_device

struct HDC__ {
  struct State {
    HFONT font;
    COLORREF text_color;
  };
  cairo_t* cr = nullptr;  // nullptr: a context that measures only
  HFONT font = nullptr;
  COLORREF text_color = 0;
  std::vector<State> saved;  // SaveDC's stack; cairo keeps the clip in step
};

namespace paint_device {

// The live context behind a handle, or nullptr for a stale or foreign one.
HDC__* Resolve(HDC hdc);
// The cairo context to draw with, or nullptr when the handle cannot draw.
cairo_t* DrawingContext(HDC hdc);
void SetSourceColor(cairo_t* cr, COLORREF color);

}  // namespace paint_device
