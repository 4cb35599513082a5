/*
 * Attaches the window manager to a screen and returns it to its starting state, keeping only that
 * screen.
 */
#include "platform/window/core/classes.h"
#include "platform/window/core/registry.h"
#include "platform/window/core/win_events.h"
#include "platform/window/queue/input.h"
#include "platform/window/queue/message_queue.h"
#include "platform/window/window_manager.h"

void SetScreen(screen::Screen* screen) { wm::TheDesktop().screen = screen; }

screen::Screen* GetScreen() { return wm::TheDesktop().screen; }

void ResetWindowManager() {
  using namespace wm;
  std::vector<HWND> stack = TopLevelStack();
  // Runs over a copy, topmost first; a window that already went with its owner is simply not
  // found.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) DestroyWindow(*it);
  ForgetWinEventHooks();
  // Cleared after the windows, whose handlers may still post messages while being destroyed.
  ClearQueue();
  ClearInput();
  ForgetAllClasses();
  screen::Screen* screen = TheDesktop().screen;
  TheDesktop() = Desktop{};
  TheDesktop().screen = screen;
}

void MessageBeep(UINT) {
  if (screen::Screen* screen = wm::TheDesktop().screen) screen->Beep();
}
