// The window manager set up on a screen, and taken back to nothing: the one
// place that knows every part of it.
#include "platform/window/core/registry.h"
#include "platform/window/core/win_events.h"
#include "platform/window/paint.h"
#include "platform/window/paint/palette.h"
#include "platform/window/program_classes.h"
#include "platform/window/queue/input.h"
#include "platform/window/queue/message_queue.h"
#include "platform/window/window_manager.h"

void SetScreen(screen::Screen* screen) {
  wm::TheDesktop().screen = screen;
  wm::StockOwnClasses();
  wm::SetWakeTarget(screen);
}

void SetPalette(Palette palette) {
  // Setting the palette already in use causes no repaint.
  if (palette == GetPalette()) return;
  wm::UsePalette(palette);
  for (HWND top : wm::TopLevelStack()) {
    InvalidateRect(top, nullptr, TRUE);
    for (HWND child = GetWindow(top, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
      InvalidateRect(child, nullptr, TRUE);
  }
}

void ResetWindowManager() {
  using namespace wm;
  std::vector<HWND> stack = TopLevelStack();
  // Iterating over a local copy keeps the loop steady while DestroyWindow changes the window
  // lists. The windows go before the queue is cleared, so that whatever their procedures post
  // while being destroyed is discarded too.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) DestroyWindow(*it);
  ForgetWinEventHooks();
  ClearQueue();
  ClearInput();
  RestockOwnClasses();
  // The screen outlives the reset: its pointer is saved before a fresh Desktop overwrites it, then
  // put back.
  screen::Screen* screen = TheDesktop().screen;
  TheDesktop() = Desktop{};
  TheDesktop().screen = screen;
}
