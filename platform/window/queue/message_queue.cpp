#include "platform/window/queue/message_queue.h"

#include <chrono>
#include <deque>

#include "platform/window/core/registry.h"
#include "platform/window/core/window_tree.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

struct Queue {
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
  DWORD message_time = 0;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

}  // namespace

bool Filter::Matches(const MSG& msg) const {
  if (hwnd != nullptr && !IsWithin(hwnd, msg.hwnd)) return false;
  if (min == 0 && max == 0) return true;
  return msg.message >= min && msg.message <= max;
}

bool TakePosted(MSG* out, const Filter& filter, bool remove) {
  auto& posted = TheQueue().posted;
  for (auto it = posted.begin(); it != posted.end(); ++it) {
    if (!filter.Matches(*it)) continue;
    *out = *it;
    if (remove) posted.erase(it);
    return true;
  }
  return false;
}

bool TakeQuit(MSG* out, const Filter& filter, bool remove) {
  Queue& queue = TheQueue();
  if (!queue.quit) return false;
  MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, CurrentTime(), {}};
  if (filter.hwnd != nullptr || !Filter{nullptr, filter.min, filter.max}.Matches(quit)) return false;
  *out = quit;
  if (remove) queue.quit = false;
  return true;
}

void ClearQueue() { TheQueue() = Queue{}; }

DWORD CurrentTime() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetMessageTime(DWORD time) { TheQueue().message_time = time; }

}  // namespace wm

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  wm::Window* window = wm::Find(hwnd);
  if (window == nullptr) return 0;
  return window->proc(hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A message without a window belongs to the thread, as on the old platform.
  if (hwnd != nullptr && wm::Find(hwnd) == nullptr) return FALSE;
  wm::TheQueue().posted.push_back(MSG{hwnd, message, wParam, lParam, wm::CurrentTime(), {}});
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  wm::Queue& queue = wm::TheQueue();
  queue.quit = true;
  queue.quit_code = exit_code;
}

DWORD GetMessageTime() { return wm::TheQueue().message_time; }
