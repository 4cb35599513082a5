#pragma once
#include <memory>

#include "platform/window/dialog/dialog_state.h"
#include "platform/window/win_types.h"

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

// CreateWindow for a dialog window, which has its dialog state before its
// window procedure sees the first message.
HWND CreateWindowWithState(const CreateSpec& spec, std::unique_ptr<DialogState> dialog);

}  // namespace wm
