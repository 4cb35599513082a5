/*
 * Answers a dialog's messages and notes what happened in one shared record that outlives the
 * dialog. The record carries over from one dialog to the next, so a test assigns a new one, and
 * sets end_on_commands, before it opens a dialog.
 */
#include "tests/window/recording_dialog.h"

#include "tests/window/test_dialogs.h"

namespace recording {

Record& Last() {
  static Record record;
  return record;
}

BOOL Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  Record& record = Last();
  if (message == WM_INITDIALOG) {
    record.visible_at_init = IsWindowVisible(dialog) != FALSE;
    record.focus_param = reinterpret_cast<HWND>(wParam);
    CheckRadioButton(dialog, testdialogs::kCrypt, testdialogs::kDeCrypt, testdialogs::kCrypt);
    return TRUE;
  }
  // For button messages BN_CLICKED is 0, so commands the dialog raises for Enter and Escape are
  // recorded too.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    int id = LOWORD(wParam);
    record.clicked.push_back(id);
    if (record.end_on_commands && (id == IDOK || id == IDCANCEL)) EndDialog(dialog, id);
    return TRUE;
  }
  return FALSE;
}

}  // namespace recording
