#pragma once
#include "platform/window/win_types.h"

namespace wm {

// The low bits of a static's style say what it shows.
constexpr DWORD kStaticKindMask = 0x000F;

void PaintStatic(HWND hwnd, HDC hdc, HICON icon);

}  // namespace wm
