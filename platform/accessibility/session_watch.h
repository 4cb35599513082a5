#pragma once
// What the desktop asks of programs for the users who need it, heard on the
// session bus by a helper thread for the whole run: whether programs are to
// give their accessible trees (the accessibility status, IsEnabled or
// ScreenReaderEnabled, as a running screen reader sets it), and the desktop's
// contrast (its settings portal).
#include <functional>

#include "platform/window/paint.h"

namespace accessibility {

struct SessionWishes {
  std::function<void()> accessibility_wanted;    // once, as soon as the status says so
  std::function<void(Palette)> palette_changed;  // each time the desktop's contrast changes
};

// Both are called on the helper thread. Without a session bus nothing at all
// happens; the bus's accessibility service is never started for the asking.
void WatchSession(SessionWishes wishes);

}  // namespace accessibility
