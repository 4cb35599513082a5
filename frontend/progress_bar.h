#pragma once
// The progress window's bar: a window class of the program's own. Its state
// is the share done; how a share looks is drawn apart from the window
// (PaintProgressBar), so that it can be drawn without one.
#include "platform/window/win_types.h"
#include "resources/program_resources.h"  // kProgressBarClass, the name the template gives it

// Shares are counted in thousandths: fine enough for one pixel of a bar up
// to a thousand pixels wide.
constexpr int kProgressBarWhole = 1000;
// wParam: the share done, 0 to kProgressBarWhole (more counts as the whole).
constexpr UINT PBM_SETSHARE = WM_USER + 1;
constexpr UINT PBM_GETSHARE = WM_USER + 2;

BOOL RegisterProgressBar(HINSTANCE instance);

struct ProgressBarLook {
  RECT rect;  // the whole control
  int share;  // 0 to kProgressBarWhole
};
void PaintProgressBar(HDC hdc, const ProgressBarLook& look);
// The part of `rect` that the bar fills at `share`: from the left, inside the well.
RECT FilledPart(const RECT& rect, int share);
