#pragma once
#include <memory>

#include "platform/window/core/window_record.h"

namespace wm {

struct CreateSpec {
  LPCSTR class_name;
  LPCSTR text;
  DWORD style;
  int x, y, width, height;
  HWND parent_or_owner;
  int id;
  HINSTANCE instance;
  void* param;
};

// CreateWindow for a window that has its extension (a dialog window, its
// dialog state) before its window procedure sees the first message.
HWND CreateWindowWithExtension(const CreateSpec& spec, std::unique_ptr<WindowExtension> extension);

}  // namespace wm
