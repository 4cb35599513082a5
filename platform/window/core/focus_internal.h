#pragma once
#include "platform/window/win_types.h"

namespace wm {

// The active window is going away (hidden, destroyed or disabled): hands the
// activation to its owner when it can take it, else to the topmost window
// that can, else to none.
void ActivateAnother(HWND leaving);
// A top-level window that can be active: alive, shown and enabled.
bool CanBeActive(HWND hwnd);

}  // namespace wm
