#pragma once
// The painting bookkeeping behind InvalidateRect and WM_PAINT.
#include "platform/window/win_types.h"

namespace wm {

// The first window needing paint, parents before children; with a filter
// only that window and its descendants. nullptr when nothing needs paint.
HWND NextWindowToPaint(HWND filter);
// Shows every top-level window whose pixels changed since it was last shown.
void PresentChangedWindows();
void MarkSurfaceChanged(HWND hwnd);

}  // namespace wm
