#pragma once
// Where the window manager's bookkeeping meets the drawing code: each
// top-level window owns a surface in device pixels, and every paint context
// draws into the surface of its window's top-level window, shifted to the
// window's client origin and clipped to what of it may be painted.
#include "platform/screen/screen.h"
#include "platform/window/win_types.h"

namespace paint_device {

struct Surface;

// `scale`: device pixels per logical pixel, whole or not; the image is that
// many times the logical size, rounded.
Surface* CreateSurface(int logical_width, int logical_height, double scale);
void DestroySurface(Surface* surface);
// Keeps the pixels that still fit; new pixels are undefined until painted.
void ResizeSurface(Surface* surface, int logical_width, int logical_height);
screen::Frame SurfaceFrame(Surface* surface);  // flushed, ready for the screen

// origin: the window's client origin in logical surface coordinates; clip:
// the part that may be painted, in the same coordinates.
HDC CreateContext(Surface* surface, POINT origin, const RECT& clip, HFONT font);
// A context that measures text only; drawing into it does nothing.
HDC CreateMeasuringContext(HFONT font);
void DestroyContext(HDC hdc);

}  // namespace paint_device
