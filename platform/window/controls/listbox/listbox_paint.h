/*
 * Declares how a list box is drawn from its state, which is only read.
 */
#pragma once
#include "platform/window/controls/listbox/listbox_state.h"
#include "platform/window/win_types.h"

namespace wm {

void PaintListBox(HWND hwnd, HDC hdc, const ListBoxState& state);

}  // namespace wm
