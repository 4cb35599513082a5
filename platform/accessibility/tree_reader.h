#pragma once
// The whole accessible tree, read afresh from the window manager each time:
// the application, its shown top-level windows from the bottom of the stack
// up, and their shown controls in the dialog manager's order.
#include <string>
#include <vector>

#include "platform/accessibility/accessible_tree.h"
#include "platform/accessibility/control_description.h"
#include "platform/window/win_types.h"

namespace accessibility {

class TreeReader {
 public:
  explicit TreeReader(std::string application_name) : application_name_(std::move(application_name)) {}

  // `known` are windows the caller has heard of; the stack of top-level
  // windows is found from any one of them that still lives, or from the
  // active window.
  Tree Read(const std::vector<HWND>& known);
  void Forget(HWND window) { carets_.Forget(window); }

 private:
  std::string application_name_;
  CaretMemory carets_;
};

}  // namespace accessibility
