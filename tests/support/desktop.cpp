#include "tests/support/desktop.h"

namespace testsupport {

HeadlessDesktop::HeadlessDesktop() {
  SetScreen(&screen);
  ResetWindowManager();
}

HeadlessDesktop::~HeadlessDesktop() {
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
    if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
    HWND active = GetActiveWindow();
    if (active != nullptr && IsDialogMessage(active, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return std::nullopt;
}

void WhenIdle(std::function<void()> step) { Screen().WhenIdle(std::move(step)); }

// The screen knows the window by its title; the window manager by where it is.
HWND FindTopLevel(LPCSTR caption) {
  const screen::HeadlessScreen::WindowState* window = Screen().Window(Screen().FindShownWindow(caption));
  if (window == nullptr) return nullptr;
  HWND hwnd = WindowFromPoint(POINT{window->spec.x, window->spec.y});
  while (hwnd != nullptr && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
  return hwnd;
}

std::string TextOf(HWND hwnd) {
  std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace testsupport
