#pragma once
#include "platform/window/win_types.h"

namespace wm {

// Dialog units to pixels: x * base_x / 4 and y * base_y / 8, rounded.
RECT DialogUnitsToPixels(const RECT& units, SIZE base_units);

}  // namespace wm
