#pragma once
// The application's one queue: messages posted to it, the quit request, and
// the input that the screen delivered but no one has taken yet.
#include <deque>

#include "platform/window/win_types.h"

namespace screen {
class Screen;
}

namespace wm {

struct Filter {
  HWND hwnd;      // nullptr: any window
  UINT min, max;  // both 0: any message
  bool Matches(const MSG& msg) const;
  bool TakesMessage(UINT message) const;  // the range alone
};

// The first of `messages` that the filter matches, removed when `remove`.
bool TakeFirstMatching(std::deque<MSG>& messages, MSG* out, const Filter& filter, bool remove);
bool TakePosted(MSG* out, const Filter& filter, bool remove);
bool TakeQuit(MSG* out, const Filter& filter, bool remove);
void ClearQueue();
// The calls that helper threads queued (CallOnProgramThread), run now; and the
// screen that a queued call wakes.
void RunHelperCalls();
void SetWakeTarget(screen::Screen* screen);
DWORD CurrentTime();  // milliseconds, the clock of message times

}  // namespace wm
