#pragma once

namespace wm {

struct ButtonState {
  bool checked = false;
  bool pushed = false;      // drawn pressed
  bool mouse_held = false;  // a click in progress, the mouse captured
  bool space_held = false;
  bool focused = false;
};

}  // namespace wm
