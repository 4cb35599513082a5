// Work that a helper thread hands to the program's thread. The program's own
// state is touched by its thread alone; a helper only queues a call, and wakes
// the program if it waits for input.
#include <mutex>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/window/queue/message_queue.h"
#include "platform/window/window_manager.h"

namespace wm {
namespace {

struct HelperCalls {
  std::mutex lock;
  std::vector<std::function<void()>> waiting;
  screen::Screen* screen = nullptr;  // the one to wake, kept here so that a helper never reads the desktop
};

// Never destroyed: a helper may still call while the program ends.
HelperCalls& Calls() {
  static HelperCalls* calls = new HelperCalls;
  return *calls;
}

}  // namespace

void SetWakeTarget(screen::Screen* screen) {
  std::lock_guard<std::mutex> hold(Calls().lock);
  Calls().screen = screen;
}

// A call may run a message loop of its own, which runs the calls queued
// meanwhile: each batch is taken out of the queue before it runs.
void RunHelperCalls() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> hold(Calls().lock);
    if (Calls().waiting.empty()) return;
    batch.swap(Calls().waiting);
  }
  for (auto& call : batch) call();
}

}  // namespace wm

void CallOnProgramThread(std::function<void()> call) {
  wm::HelperCalls& calls = wm::Calls();
  std::lock_guard<std::mutex> hold(calls.lock);
  calls.waiting.push_back(std::move(call));
  if (calls.screen != nullptr) calls.screen->Wake();
}
