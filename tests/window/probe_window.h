#pragma once
// A window class that records the messages it receives, for the tests.
#include <vector>

#include "platform/window/window_manager.h"

namespace probe {

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

constexpr LPCSTR kClass = "Probe";
// Registers the class (after each ResetWindowManager) and clears the log.
void Register(UINT class_style = 0);
std::vector<Received>& Log();
// The messages of the log that are among `kinds`, in order.
std::vector<Received> Only(std::initializer_list<UINT> kinds);
HWND CreateTopLevel(LPCSTR title, int x = 100, int y = 100, int width = 200, int height = 150, HWND owner = nullptr);
HWND CreateChild(HWND parent, int id, int x, int y, int width, int height, DWORD style = WS_VISIBLE);

}  // namespace probe
