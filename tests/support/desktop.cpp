/*
 * Puts the window manager on a headless screen and runs a test's message loop over it.
 * HeadlessDesktop installs its screen through SetScreen, and the free functions reach it through
 * that global, so they need a living HeadlessDesktop.
 */
#include "tests/support/desktop.h"

#include <cstdlib>

namespace testsupport {

HeadlessDesktop::HeadlessDesktop() {
  SetScreen(&screen);
  ResetWindowManager();
}

HeadlessDesktop::~HeadlessDesktop() {
  // The windows go while their screen is still installed, and the pointer is cleared before the
  // screen member dies.
  ResetWindowManager();
  SetScreen(nullptr);
}

screen::HeadlessScreen& Screen() {
  auto* headless = dynamic_cast<screen::HeadlessScreen*>(GetScreen());
  if (headless == nullptr) {
    ADD_FAILURE() << "no headless screen is set up: use a HeadlessDesktop";
    std::abort();
  }
  return *headless;
}

std::optional<int> PumpMessages() {
  MSG msg;
  for (;;) {
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A test step that gave no input yet leaves others waiting to run.
      if (Screen().HasPendingInput()) continue;
      break;
    }
    // Returns at once; messages still queued stay there for the next call.
    if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
    HWND active = GetActiveWindow();
    if (active != nullptr && IsDialogMessage(active, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return std::nullopt;
}

void WhenIdle(std::function<void()> step) { Screen().WhenIdle(std::move(step)); }

// Top-level windows form one stack; from any of them GetWindow walks it all.
HWND FindTopLevel(LPCSTR caption) {
  HWND any = GetActiveWindow();
  if (any == nullptr) {
    const screen::HeadlessScreen::WindowState* window = Screen().Window(Screen().FindShownWindow(caption));
    if (window == nullptr) return nullptr;
    // Any window at that corner will do as a way into the stack, once its child windows are
    // climbed out of.
    any = WindowFromPoint(POINT{window->spec.x, window->spec.y});
    while (any != nullptr && (GetWindowLong(any, GWL_STYLE) & WS_CHILD)) any = GetParent(any);
  }
  // Starting from the top makes the topmost of several equal captions win.
  HWND top = any;
  while (HWND above = GetWindow(top, GW_HWNDPREV)) top = above;
  for (HWND hwnd = top; hwnd != nullptr; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
    if (IsWindowVisible(hwnd) && WindowText(hwnd) == caption) return hwnd;
  return nullptr;
}

}  // namespace testsupport
