#pragma once
// What a control is made of, for the standard controls and for those of a
// control library alike: the skeleton of its window procedure, which each
// control fills in.
#include <memory>

#include "platform/window/win_types.h"

// The state behind one control window, made by the skeleton at WM_CREATE
// (the window's text and style are there by then) and deleted at
// WM_NCDESTROY. The skeleton paints it in WM_PAINT, redraws it when it is
// enabled or disabled and when the focus comes or goes, and shows a new
// window text; every other message goes to Message. Each call is given the
// window: a control that calls out (to its parent, say) can find the window
// gone, and itself with it, when the call returns.
class Control {
 public:
  // Who paints behind the control: the control itself, all of its area in
  // WM_PAINT, or the window manager first, with the class background.
  enum class Background { Own, Class };

  explicit Control(Background background) : background_(background) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual void Paint(HWND hwnd, HDC hdc) = 0;
  // After the focus came (or went), the control already marked for redrawing.
  virtual void FocusChanged(HWND hwnd, bool focused);
  // The window's defaults unless the control has a use for the message.
  virtual LRESULT Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  Background background() const { return background_; }

 private:
  const Background background_;
};

// The window extra bytes a control class needs: the skeleton keeps the
// control there.
constexpr int kControlExtraBytes = sizeof(void*);
LRESULT AttachControl(HWND hwnd, std::unique_ptr<Control> control);
LRESULT ControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The window procedure of a class whose windows are `T`s, each made from its
// window at WM_CREATE with T(hwnd).
template <class T>
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return AttachControl(hwnd, std::make_unique<T>(hwnd));
  return ControlMessage(hwnd, message, wParam, lParam);
}

// Paints the control again soon, its background first.
void RedrawControl(HWND control);
// WM_COMMAND to the parent with the control's id and `code`. The control may
// be gone when it returns.
void NotifyParent(HWND control, WORD code);
