/*
 * Runs queued functions one after another on one thread, passing them through a ring of slots.
 * Start fills a slot and counts started_ up, Serve empties it and counts finished_ up, and the
 * difference is what waits or runs. The thread sleeps on work_ and callers on done_, with asleep_
 * and awaited_ telling each side when a notification is due.
 */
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
    // The destructor returns early here, since there is no thread to join.
    task.reset();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return task;
}

BackgroundTask::~BackgroundTask() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;  // the thread runs what waits, then ends
  }
  work_.notify_one();
  thread_.join();
}

bool BackgroundTask::ToWake(uint64_t waiting) {
  if (!asleep_ || started_ - finished_ < waiting) return false;
  asleep_ = false;
  return true;
}

void BackgroundTask::WaitUntilFinished(std::unique_lock<std::mutex>& lock, uint64_t number) {
  const bool wake = ToWake(1);
  awaited_ = number;
  lock.unlock();
  if (wake) work_.notify_one();
  lock.lock();
  done_.wait(lock, [&] { return finished_ > number; });
  awaited_ = UINT64_MAX;
}

uint64_t BackgroundTask::Start(std::function<void()> task, uint64_t wake_at) {
  std::unique_lock lock(mutex_);
  // With started_ at 10 and finished_ at 2 the ring is full: the wait is for task 2, whose slot,
  // 10 % 8 = 2, the new task takes.
  if (started_ - finished_ >= kQueued) WaitUntilFinished(lock, started_ - kQueued);
  const uint64_t number = started_++;
  tasks_[number % kQueued] = std::move(task);
  const bool wake = ToWake(wake_at);
  lock.unlock();
  if (wake) work_.notify_one();
  return number;
}

void BackgroundTask::WaitFor(uint64_t number) {
  std::unique_lock lock(mutex_);
  if (finished_ <= number) WaitUntilFinished(lock, number);
}

void BackgroundTask::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (started_ == finished_) {
      if (stopping_) return;
      asleep_ = true;
      work_.wait(lock, [&] { return !asleep_ || stopping_; });
      asleep_ = false;
      continue;
    }
    std::function<void()>& task = tasks_[finished_ % kQueued];
    // The slot can be used without the lock, since Start does not refill it until finished_ has
    // passed its number.
    lock.unlock();
    task();
    // What the task captured is released before it counts as finished.
    task = nullptr;
    lock.lock();
    // The caller who waits is woken once, when what it waits for is done.
    if (++finished_ > awaited_) {
      lock.unlock();
      done_.notify_all();
      lock.lock();
    }
  }
}

}  // namespace kernel_files::detail
