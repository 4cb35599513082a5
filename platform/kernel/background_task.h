#pragma once
// Inside the file calls: a thread beside the caller that runs tasks in the
// order they were given, so that a handle's full buffers are written out
// while the caller goes on. Up to kQueued tasks wait or run at a time. The
// thread sleeps when it has nothing to do and is woken only once `wake_at`
// tasks wait, or when the caller waits for one: every sleep is a switch of
// the processor to another task, so the thread is woken for work in batches,
// not for each piece. Every signal is blocked on the thread, so that signals
// reach the program's own thread as they would without it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kernel_files::detail {

class BackgroundTask {
 public:
  static constexpr uint64_t kQueued = 8;

  // A new thread, or nothing when none can be had.
  static std::unique_ptr<BackgroundTask> Make();
  // Waits for every task given, then ends the thread.
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Queues `task`, waiting first while kQueued tasks wait or run; the thread
  // is woken when at least `wake_at` tasks wait. Gives the task's number,
  // counted from 0.
  uint64_t Start(std::function<void()> task, uint64_t wake_at = 1);
  // Waits until task `number` and every task before it have run; what they
  // wrote is then seen. Any thread may wait, one at a time.
  void WaitFor(uint64_t number);

 private:
  BackgroundTask() = default;
  void Serve();
  // Whether the thread sleeps while at least `waiting` tasks wait; with
  // mutex_ held. It then counts as woken: the caller notifies work_ once it
  // has let go of mutex_, so that the thread does not wake into a held lock.
  bool ToWake(uint64_t waiting);
  // Waits until more than `number` tasks have finished; with `lock` on mutex_.
  void WaitUntilFinished(std::unique_lock<std::mutex>& lock, uint64_t number);

  std::mutex mutex_;
  std::condition_variable work_;  // the thread waits for tasks on it
  std::condition_variable done_;  // callers wait for finished tasks on it
  uint64_t started_ = 0;
  uint64_t finished_ = 0;
  bool asleep_ = false;  // the thread waits on work_
  bool stopping_ = false;
  uint64_t awaited_ = UINT64_MAX;         // a caller waits on done_ until finished_ passes this
  std::function<void()> tasks_[kQueued];  // task n in tasks_[n % kQueued]
  std::thread thread_;
};

}  // namespace kernel_files::detail
