/*
 * Reaches a dialog's controls by id. GetDlgItem looks among the dialog's direct children, and the
 * message and text helpers pass their request to the control it finds, or return 0 or FALSE
 * without one. CheckRadioButton walks the children itself, because it acts on a range of ids.
 */
#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

HWND GetDlgItem(HWND dialog, int id) {
  wm::Window* window = wm::Find(dialog);
  if (window == nullptr) return nullptr;
  for (HWND child : window->children) {
    wm::Window* control = wm::Find(child);
    // With duplicate ids, the first child in list order wins.
    if (control != nullptr && control->id == id) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  wm::Window* window = wm::Find(hwnd);
  return window != nullptr && !wm::IsTopLevel(*window) ? window->id : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessage(control, message, wParam, lParam) : 0;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int max_count) {
  // Emptied before the lookup, so that a missing control leaves an empty string and not the
  // buffer's old contents.
  if (buffer != nullptr && max_count > 0) buffer[0] = '\0';
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? static_cast<UINT>(GetWindowText(control, buffer, max_count)) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SetWindowText(control, text) : FALSE;
}

// By id range, not by group, as on the old platform.
BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  wm::Window* window = wm::Find(dialog);
  if (window == nullptr) return FALSE;
  // A copy, because the messages sent in the loop run window code that may change the child list.
  std::vector<HWND> children = window->children;
  for (HWND child : children) {
    int id = GetDlgCtrlID(child);
    if (id < first_id || id > last_id) continue;
    // For ids 10 to 12 and check_id 11, this checks 11 and clears 10 and 12; a check_id outside
    // the range clears them all.
    SendMessage(child, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}
