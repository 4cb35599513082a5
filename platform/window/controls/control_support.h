#pragma once
// What the standard controls share beyond the control skeleton: their
// style, the mouse position of their messages, and measuring text in their
// font.
#include <string>
#include <string_view>

#include "platform/window/win_types.h"

namespace wm {

bool HasStyle(HWND hwnd, DWORD bits);
DWORD StyleOf(HWND hwnd);

// The client point of a mouse message.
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
