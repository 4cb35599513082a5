#pragma once
#include <memory>

#include "platform/window/core/window_record.h"

namespace wm {

// The table of window classes. Names compare without regard to case, as on
// the old platform; a name is taken once.
std::shared_ptr<const WindowClass> FindClass(LPCSTR name);
BOOL AddClass(const WNDCLASS& wc);
BOOL RemoveClass(LPCSTR name);  // FALSE while a window of the class is alive
void ForgetAllClasses();

}  // namespace wm
