#pragma once

namespace wm {

// The window manager's own classes: the controls and the dialog class. A
// class whose name is taken already stays as it is.
void RegisterSystemClasses();

}  // namespace wm
