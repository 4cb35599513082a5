#pragma once
// What a window manager sends when its close button is pressed; xdotool can
// only destroy a window, which is not the same. Kept apart from the tests,
// whose framework clashes with the X headers' macros.
#include <string>

bool SendCloseRequest(const std::string& display_name, unsigned long window);
