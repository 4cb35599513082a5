#pragma once
#include "platform/window/win_types.h"

namespace wm {

// The active window is going away (hidden, destroyed or disabled): hands the
// activation to its owner when it can take it, else to the topmost window
// that can, else to none.
void ActivateAnother(HWND leaving);
// A child that can no longer take the keyboard hands it to its parent, where
// a dialog passes it on to a control that can.
void MoveFocusOut(HWND hwnd, bool including_descendants);

}  // namespace wm
