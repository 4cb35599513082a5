/*
 * Declares how an edit field is drawn from its state, which is only read.
 */
#pragma once
#include "platform/window/controls/edit/edit_state.h"
#include "platform/window/win_types.h"

namespace wm {

void PaintEdit(HWND hwnd, HDC hdc, const EditState& state);

}  // namespace wm
