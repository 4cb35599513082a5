#pragma once
// What a dialog window keeps beyond an ordinary window.
#include "platform/window/win_types.h"

namespace wm {

struct DialogState {
  DLGPROC proc = nullptr;
  LRESULT msg_result = 0;  // DWL_MSGRESULT
  HFONT font = nullptr;
  SIZE base_units;
  int default_id = IDOK;
  HWND saved_focus = nullptr;   // the control to return to when the dialog is active again
  HWND default_look = nullptr;  // the push button drawn as the default one

  bool ended = false;
  int result = 0;
  HWND disabled_owner = nullptr;  // the owner this dialog disabled, enabled again at its end

  // The dialog procedure's innermost call, so that DefDlgProc called from it
  // for the same message gives the defaults instead of calling it again.
  struct Call {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Call* innermost_call = nullptr;
};

}  // namespace wm
