#pragma once
// Icon 100 as the desktop shows it for every window of the program: in task
// bars, window switchers and title bars.
#include "platform/screen/screen.h"
#include "platform/window/win_types.h"

// Nothing happens when the module holds no such icon.
void ShowProgramIcon(HINSTANCE module, screen::Screen& desktop);
