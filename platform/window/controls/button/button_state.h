#pragma once
#include "platform/window/control.h"

namespace wm {

struct ButtonState {
  bool checked = false;
  bool focused = false;
  PressTracker press;
};

}  // namespace wm
