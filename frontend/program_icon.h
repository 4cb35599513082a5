#pragma once
// Icon 100 as the desktop shows it for every window of the program: in task
// bars, window switchers and title bars.
#include "platform/screen/screen.h"

void ShowProgramIcon(screen::Screen& desktop);
