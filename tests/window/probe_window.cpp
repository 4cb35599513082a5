/*
 * Gives the tests a window class whose procedure writes each message into one shared log and then
 * leaves it to the default handling. Register has to run before a probe window is created, and it
 * empties the log. Tests then cause messages and read the log, whole or filtered through Only.
 */
#include "tests/window/probe_window.h"

namespace probe {
namespace {

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recorded before the default handling, so messages which that sends in turn land after their
  // cause.
  Log().push_back({hwnd, message, wParam, lParam});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

void Register(UINT class_style) {
  WNDCLASS wc;
  wc.style = class_style;
  wc.lpfnWndProc = ProbeProc;
  wc.cbWndExtra = 16;
  wc.background = RGB(255, 255, 255);
  wc.lpszClassName = kClass;
  RegisterClass(&wc);
  Log().clear();
}

std::vector<Received> Only(std::initializer_list<UINT> kinds) {
  std::vector<Received> picked;
  // The outer loop walks the log, so entries keep their order of arrival whatever the order of the
  // kinds.
  for (const Received& entry : Log())
    for (UINT kind : kinds)
      if (entry.message == kind) picked.push_back(entry);
  return picked;
}

HWND CreateTopLevel(LPCSTR title, int x, int y, int width, int height, HWND owner) {
  return CreateWindow(kClass, title, WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, width, height, owner, 0, nullptr,
                      nullptr);
}

HWND CreateChild(HWND parent, int id, int x, int y, int width, int height, DWORD style) {
  return CreateWindow(kClass, "", WS_CHILD | style, x, y, width, height, parent, id, nullptr, nullptr);
}

}  // namespace probe
