#pragma once
// Whether the desktop asks programs for their accessible trees: the session
// bus's accessibility status, IsEnabled or ScreenReaderEnabled, as a screen
// reader (or the desktop's setting for one) sets it. Asked on a helper
// thread, which also hears when it changes later.
#include <functional>

namespace accessibility {

// `wanted` is called once, on the helper thread, as soon as the status says
// so. Without a session bus, nothing at all happens; the bus's own
// accessibility service is never started for the asking.
void WatchSessionForAccessibility(std::function<void()> wanted);

}  // namespace accessibility
