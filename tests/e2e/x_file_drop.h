#pragma once
// A file dragged from a file manager and dropped onto a window: the XDND
// protocol from the side of the drag source, which xdotool cannot play. Kept
// apart from the tests, whose framework clashes with the X headers' macros.
#include <string>

// Drops `path` (its bytes, UTF-8 or not) at the window's point x, y; true when
// the window took the drop and said it had finished with it.
bool DropFile(const std::string& display_name, unsigned long window, const std::string& path, int x, int y);
