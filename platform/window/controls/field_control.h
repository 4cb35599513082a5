#pragma once
// What the edit field and the list box share: the user types into them and
// drags over them with the mouse. Each keeps in its state whether it has the
// focus, lets go of the mouse when the focus goes (a drag holds the mouse
// until the button comes up, and a field without the focus must not keep
// it), and tells its parent of the focus coming and going in its own codes.
#include "platform/window/control.h"

namespace wm {

// `State` has `focused`; `PaintState` draws it, all of the field's area.
template <class State, void (*PaintState)(HWND, HDC, const State&), WORD kSetFocus, WORD kKillFocus>
class FieldControl : public Control {
 protected:
  FieldControl() : Control(Background::Own) {}

  // The mouse button came up, or the focus went: the drag ends.
  virtual void LetGoOfMouse(HWND hwnd) = 0;

  State state_;

 private:
  void Paint(HWND hwnd, HDC hdc) final { PaintState(hwnd, hdc, state_); }

  void FocusChanged(HWND hwnd, bool focused) final {
    state_.focused = focused;
    if (!focused) LetGoOfMouse(hwnd);
    NotifyParent(hwnd, focused ? kSetFocus : kKillFocus);
  }
};

}  // namespace wm
