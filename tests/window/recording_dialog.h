#pragma once
// A dialog procedure for the tests: checks "Crypt" at set-up, as the program
// does, and records the buttons pressed.
#include <vector>

#include "platform/window/window_manager.h"

namespace recording {

struct Record {
  std::vector<int> clicked;  // ids of WM_COMMAND with BN_CLICKED, in order
  bool visible_at_init = true;
  HWND focus_param = nullptr;    // WM_INITDIALOG's wParam
  bool end_on_commands = false;  // IDOK and IDCANCEL end the dialog with their id
};

Record& Last();
// Clears the record first.
BOOL Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace recording
