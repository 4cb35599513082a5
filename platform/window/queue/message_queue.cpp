/*
 * Keeps posted messages and a quit request in one function-local static and hands them out through
 * filters. PostMessage appends at the back; taking copies out the oldest match and erases it only
 * on request, so peeking and taking share one path. Quit is a flag beside the deque, not an entry
 * in it, so its rank against posted messages is up to whoever calls TakePosted and TakeQuit.
 */
#include "platform/window/queue/message_queue.h"

#include <chrono>

#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

struct Queue {
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

}  // namespace

bool Filter::Matches(const MSG& msg) const {
  return (hwnd == nullptr || IsWithin(hwnd, msg.hwnd)) && TakesMessage(msg.message);
}

// Both bounds are inclusive, and a single 0 lifts nothing: min 0x0100 with max 0 matches no
// message.
bool Filter::TakesMessage(UINT message) const { return (min == 0 && max == 0) || (message >= min && message <= max); }

bool TakeFirstMatching(std::deque<MSG>& messages, MSG* out, const Filter& filter, bool remove) {
  for (auto it = messages.begin(); it != messages.end(); ++it) {
    if (!filter.Matches(*it)) continue;
    *out = *it;
    // Erasing invalidates the iterator, so the loop has to end here.
    if (remove) messages.erase(it);
    return true;
  }
  return false;
}

bool TakePosted(MSG* out, const Filter& filter, bool remove) {
  return TakeFirstMatching(TheQueue().posted, out, filter, remove);
}

// The quit request belongs to no window, so a window filter never takes it.
bool TakeQuit(MSG* out, const Filter& filter, bool remove) {
  Queue& queue = TheQueue();
  if (!queue.quit || filter.hwnd != nullptr || !filter.TakesMessage(WM_QUIT)) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, CurrentTime(), {}};
  // A peek leaves the flag set, so the same quit is found again.
  if (remove) queue.quit = false;
  return true;
}

void ClearQueue() { TheQueue() = Queue{}; }

DWORD CurrentTime() {
  using namespace std::chrono;
  // The cast keeps the low bits, so the time wraps after about 49.7 days; compare times by
  // unsigned subtraction.
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace wm

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A message without a window belongs to the thread, as on the old platform.
  if (hwnd != nullptr && wm::Find(hwnd) == nullptr) return FALSE;
  wm::TheQueue().posted.push_back(MSG{hwnd, message, wParam, lParam, wm::CurrentTime(), {}});
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  wm::Queue& queue = wm::TheQueue();
  queue.quit = true;
  // A second request before the first is taken replaces its code; one WM_QUIT results.
  queue.quit_code = exit_code;
}
