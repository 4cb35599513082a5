#pragma once
// What the desktop asks for the users who need it: the program's windows for
// a screen reader, and a high-contrast palette. Without either nothing
// changes: nothing is loaded, nothing waits, nothing is printed.

namespace accessibility {

// From the moment the desktop asks for it, which a running screen reader
// does, the program's windows are on the accessibility bus as the
// application `name`, and stay there; the controls follow the desktop's
// contrast from the start and as it changes. Call once, after SetScreen and
// before the first window.
void StartAccessibility(const char* name);

}  // namespace accessibility
