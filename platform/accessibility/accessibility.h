#pragma once
// The program's windows for the desktop's screen readers. Without one
// nothing changes: nothing is loaded, nothing waits, nothing is printed.

namespace accessibility {

// From the moment the desktop asks for it, which a running screen reader
// does, the program's windows are on the accessibility bus as the
// application `name`, and stay there. Call once, after SetScreen.
void StartAccessibility(const char* name);

}  // namespace accessibility
