#pragma once
// The colours GetSysColor answers with; SetPalette also paints every window anew.
#include "platform/window/paint.h"

namespace wm {

void UsePalette(Palette palette);

}  // namespace wm
