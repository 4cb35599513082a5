#pragma once
// Opening the desktop the program runs on. There is no setting to choose a
// screen: a display is there or it is not.
#include <memory>
#include <string>

#include "platform/screen/screen.h"

// The SDL2 screen on an X11 or Wayland display; nullptr with *error set to a
// message for standard error when there is none. Never an invisible
// offscreen window that a user would wait for in vain.
std::unique_ptr<screen::Screen> OpenDesktopScreen(std::string* error);
