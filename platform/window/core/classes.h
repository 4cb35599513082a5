#pragma once
#include <memory>

#include "platform/window/core/window_record.h"

namespace wm {

// Names compare without regard to case, as on the old platform.
std::shared_ptr<const WindowClass> FindClass(LPCSTR name);
void ForgetAllClasses();
// The window manager's own classes: the controls and the dialog class.
void RegisterSystemClasses();

}  // namespace wm
