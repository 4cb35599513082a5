/*
 * What a button remembers between messages, shared by its logic and painting.
 */
#pragma once
#include "platform/window/press_tracker.h"

namespace wm {

struct ButtonState {
  bool checked = false;
  bool focused = false;
  PressTracker press;
};

}  // namespace wm
