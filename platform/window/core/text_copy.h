#pragma once
#include <string_view>

#include "platform/window/win_types.h"

namespace wm {

// WM_GETTEXT's contract: at most capacity - 1 bytes, never part of a
// character, always terminated; returns the count copied.
LRESULT CopyTextOut(std::string_view text, WPARAM capacity, LPARAM buffer);

}  // namespace wm
