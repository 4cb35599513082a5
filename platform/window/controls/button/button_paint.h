/*
 * Entry point for painting a button from its window style and state.
 */
#pragma once
#include "platform/window/controls/button/button_state.h"
#include "platform/window/win_types.h"

namespace wm {

void PaintButton(HWND hwnd, HDC hdc, const ButtonState& state);

}  // namespace wm
