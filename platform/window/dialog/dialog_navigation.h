#pragma once
#include <functional>

#include "platform/window/win_types.h"

namespace wm {

// The next control of `control`'s group (from a WS_GROUP control up to the
// next one), wrapping within it, that `accept` takes; `control` itself when
// no other one is.
HWND NextInGroup(HWND dialog, HWND control, bool previous, const std::function<bool(HWND)>& accept);

}  // namespace wm
