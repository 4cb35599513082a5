#include "platform/kernel/background_task.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <utility>

namespace kernel_files::detail {

std::unique_ptr<BackgroundTask> BackgroundTask::Make() {
  std::unique_ptr<BackgroundTask> task(new BackgroundTask);
  // The new thread takes the mask of the thread that makes it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    task->thread_ = std::thread([raw = task.get()] { raw->Serve(); });
  } catch (const std::system_error&) {
    task.reset();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return task;
}

BackgroundTask::~BackgroundTask() {
  if (!thread_.joinable()) return;
  const uint64_t started = started_.load(std::memory_order_relaxed);
  if (started > 0) WaitFor(started - 1);
  started_.store(kStopping, std::memory_order_release);
  started_.notify_one();
  thread_.join();
}

uint64_t BackgroundTask::Start(std::function<void()> task) {
  const uint64_t number = started_.load(std::memory_order_relaxed);
  if (number >= kQueued) WaitFor(number - kQueued);
  tasks_[number % kQueued] = std::move(task);
  started_.store(number + 1, std::memory_order_release);
  started_.notify_one();
  return number;
}

void BackgroundTask::WaitFor(uint64_t number) {
  for (uint64_t finished; (finished = finished_.load(std::memory_order_acquire)) <= number;) {
    finished_.wait(finished, std::memory_order_acquire);
  }
}

void BackgroundTask::Serve() {
  for (uint64_t next = 0;; ++next) {
    started_.wait(next, std::memory_order_acquire);
    if (started_.load(std::memory_order_acquire) == kStopping) return;
    std::function<void()>& task = tasks_[next % kQueued];
    task();
    task = nullptr;
    finished_.store(next + 1, std::memory_order_release);
    finished_.notify_one();
  }
}

}  // namespace kernel_files::detail
