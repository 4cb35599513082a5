#pragma once
// A private X server for the tests that drive the program in a real window:
// Xvfb on a free display with a German keyboard, and xdotool to act on it as
// a user would.
#include <string>
#include <sys/types.h>

class XDisplay {
 public:
  // Starts Xvfb and sets the German layout; fails the test when Xvfb,
  // setxkbmap or xdotool is missing.
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool ok() const { return server_ != 0; }
  const std::string& name() const { return name_; }

  // The window whose title is exactly `title`, waited for up to `timeout_ms`;
  // empty when it does not appear.
  std::string WaitForWindow(const std::string& title, int timeout_ms = 5000) const;
  bool WindowExists(const std::string& title) const;
  // Runs xdotool with `args` against this display; true when it succeeded.
  bool Xdotool(const std::string& args) const;
  // Gives the window the keyboard focus.
  bool Focus(const std::string& window) const;
  // Asks the window to close as the desktop's close button does.
  bool RequestClose(const std::string& window) const;
  bool Screenshot(const std::string& window, const std::string& png_path) const;

 private:
  std::string Capture(const std::string& command) const;

  pid_t server_ = 0;
  std::string name_;
};
