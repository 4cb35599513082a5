#pragma once
// How a button is pressed, for the standard buttons and for those of a
// control library alike: the left mouse button pressed on it and released
// over it, or the space bar pressed and released while it has the focus, one
// press at a time. A press that loses the focus half-way is no press.
#include "platform/window/win_types.h"

class PressTracker {
 public:
  // Takes the mouse and space bar messages, BM_SETSTATE (shown pressed or
  // released, without acting) and BM_CLICK (a press and a release, as the
  // mouse gives them, on an enabled button), and answers true; `act` runs
  // when a press completes, after which the button may be gone.
  bool Handle(HWND button, UINT message, WPARAM wParam, LPARAM lParam, void (*act)(HWND button));
  // The focus went: the press ends, and does nothing.
  void Cancel(HWND button);
  bool pressed() const { return pressed_; }

 private:
  void SetPressed(HWND button, bool pressed);

  bool pressed_ = false;     // drawn pressed in
  bool mouse_held_ = false;  // the mouse captured for a press
  bool space_held_ = false;
};
