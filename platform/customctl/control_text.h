#pragma once
// A control's own text, in code page 1252.
#include <string>

#include "platform/window/window_manager.h"

inline std::string ControlText(HWND control) {
  std::string text(static_cast<size_t>(GetWindowTextLength(control)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(control, text.data(), static_cast<int>(text.size()))));
  return text;
}
