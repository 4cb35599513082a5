#pragma once
// What a dialog window keeps beyond an ordinary window: the dialog manager's
// extension of its window record.
#include "platform/window/core/window_record.h"

namespace wm {

struct DialogState final : WindowExtension {
  // Keeps the default-button look with the focus (FocusMovedInDialog).
  void ChildFocused(HWND child) override;
  LRESULT* KeptLong(int index) override { return index == DWL_MSGRESULT ? &msg_result : nullptr; }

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

// nullptr for a window that is not a dialog.
DialogState* DialogOf(HWND hwnd);

}  // namespace wm
