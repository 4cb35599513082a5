#pragma once
#include "platform/window/win_types.h"

namespace wm {

// Removes every hook, for a window manager that starts from nothing; the
// handles given so far stay refused.
void ForgetWinEventHooks();

}  // namespace wm
