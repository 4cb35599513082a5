/*
 * Window text is read and set by sending messages, so the window's own procedure decides what its
 * text is, and an unknown handle is answered before anything is sent for reading or setting the
 * text.
 */
#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

int GetWindowText(HWND hwnd, LPSTR buffer, int max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  // Terminated beforehand, so the caller finds an empty string even if the window is gone.
  buffer[0] = '\0';
  if (wm::Find(hwnd) == nullptr) return 0;
  return static_cast<int>(
      SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

std::string WindowText(HWND hwnd) {
  // One byte more for the terminator: a length of 5 asks with 6, then the string shrinks to the
  // count copied.
  std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (wm::Find(hwnd) == nullptr) return FALSE;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}
