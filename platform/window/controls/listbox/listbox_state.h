#pragma once
#include <string>
#include <vector>

namespace wm {

struct ListBoxState {
  std::vector<std::string> items;
  int selection = -1;
  int top = 0;  // the first item shown
  bool focused = false;
  bool mouse_selecting = false;  // dragging over the items
  bool dragging_thumb = false;
  int thumb_grab = 0;  // where on the thumb it was taken, pixels from its top
};

}  // namespace wm
