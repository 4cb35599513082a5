#pragma once
// One window as a screen reader sees it: its role, its name, its states and
// what it holds, read through the window manager's calls and the controls'
// own messages.
#include <map>
#include <vector>

#include "platform/accessibility/accessible_tree.h"
#include "platform/window/win_types.h"

namespace accessibility {

// Where each edit field's caret stood at the last look. The window manager
// tells only the selection; of a selection the caret is the end that moved.
class CaretMemory {
 public:
  int CaretOf(HWND field, int start, int end);
  void Forget(HWND field) { seen_.erase(field); }

 private:
  struct Seen {
    int start, end, caret;
  };
  std::map<HWND, Seen> seen_;
};

NodeId IdOf(HWND hwnd);
// Appends the node of the shown control `control`, and of a list's items after it.
void DescribeControl(HWND control, CaretMemory& carets, std::vector<Node>& out);
// A shown top-level window as a dialog; its children make it an alert.
Node DescribeTopLevel(HWND window);
// A message box: nothing to act on but push buttons, and a standard icon beside its text.
bool LooksLikeAlert(const std::vector<const Node*>& children);

}  // namespace accessibility
