#pragma once
// What the standard controls share: the state object behind each control
// window, notifications to the parent, its text, the mouse position of its
// messages, and measuring text in its font.
#include <string>
#include <string_view>

#include "platform/window/win_types.h"

namespace wm {

// A control keeps its state object in its first window extra slot, created
// at WM_CREATE and deleted at WM_NCDESTROY.
constexpr int kStateSlot = 0;
constexpr int kStateBytes = sizeof(void*);

intptr_t StateSlotOf(HWND hwnd);
void AttachState(HWND hwnd, void* state);

template <class State>
State* StateOf(HWND hwnd) {
  return reinterpret_cast<State*>(StateSlotOf(hwnd));
}

// WM_COMMAND to the parent with the control's id and `code`.
void Notify(HWND control, WORD code);

bool HasStyle(HWND hwnd, DWORD bits);
DWORD StyleOf(HWND hwnd);

// The client point of a mouse message: signed, since a captured mouse can be
// left of or above the control.
POINT MousePoint(LPARAM lParam);

class TextMeasure {
 public:
  explicit TextMeasure(HWND hwnd);
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;
  int Width(std::string_view text) const;
  int Height() const;

 private:
  HDC hdc_;
};

}  // namespace wm
