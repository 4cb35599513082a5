#pragma once
#include "platform/window/win_types.h"

namespace wm {

void PaintStatic(HWND hwnd, HDC hdc, HICON icon);

}  // namespace wm
