#pragma once
// A fresh window manager on a headless screen for each test, and the message
// loop a program would run over it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/screen/headless/headless_screen.h"
#include "platform/window/window_manager.h"

namespace testsupport {

// Sets the window manager up on its own headless screen; destroys every
// window again at the end.
class HeadlessDesktop {
 public:
  HeadlessDesktop();
  ~HeadlessDesktop();
  HeadlessDesktop(const HeadlessDesktop&) = delete;
  HeadlessDesktop& operator=(const HeadlessDesktop&) = delete;
  screen::HeadlessScreen screen;
};

class DesktopTest : public ::testing::Test {
 protected:
  screen::HeadlessScreen& Screen() { return desktop_.screen; }

 private:
  HeadlessDesktop desktop_;
};

// The screen of the desktop in use.
screen::HeadlessScreen& Screen();

// The loop of a modeless program: every waiting message, offered first to
// the keyboard handling of the active window, until nothing is left. The
// WM_QUIT code, when one came.
std::optional<int> PumpMessages();
// For a modal loop (DialogBox, MessageBox), which the test cannot run
// itself: `step` runs once the loop has taken all input given before it.
void WhenIdle(std::function<void()> step);

// The shown top-level window with this caption, topmost first; nullptr if none.
HWND FindTopLevel(LPCSTR caption);

}  // namespace testsupport
