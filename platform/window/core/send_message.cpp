// A message sent is a call of the window's procedure, at once and on the
// caller's stack; the handle is looked up for every call, so a message to a
// window destroyed meanwhile goes nowhere.
#include "platform/window/core/registry.h"
#include "platform/window/window_manager.h"

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return 0;
  return window->proc(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr || wm::Find(hwnd) == nullptr) return 0;
  return proc(hwnd, message, wParam, lParam);
}
