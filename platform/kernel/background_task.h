#pragma once
// Inside the file calls: a thread beside the caller that runs tasks in the
// order they were given, so that a handle's full buffers are written out, or
// the bytes after its buffer read, while the caller goes on. Up to kQueued
// tasks wait or run at a time (2 MiB of 64 KiB buffers), so that the caller
// and the thread each keep going while the other waits a millisecond or two
// for a processor, as on a busy machine. Every signal is blocked on
// the thread, so that signals reach the program's own thread as they would
// without it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace kernel_files::detail {

class BackgroundTask {
 public:
  static constexpr uint64_t kQueued = 32;

  // A new thread, or nothing when none can be had.
  static std::unique_ptr<BackgroundTask> Make();
  // Waits for every task given, then ends the thread.
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Queues `task`, waiting first while kQueued tasks wait or run; gives the
  // task's number, counted from 0.
  uint64_t Start(std::function<void()> task);
  // Waits until task `number` and every task before it have run; what they
  // wrote is then seen. Any thread may wait.
  void WaitFor(uint64_t number);

 private:
  BackgroundTask() = default;
  void Serve();

  // Counts handed over without a lock: the one who waits spins briefly
  // before it sleeps, so that a hand-over costs no system call while both
  // keep pace.
  // started_ becomes kStopping, a count never reached, to end the thread.
  static constexpr uint64_t kStopping = UINT64_MAX;
  std::atomic<uint64_t> started_ = 0;
  std::atomic<uint64_t> finished_ = 0;
  std::function<void()> tasks_[kQueued];  // task n in tasks_[n % kQueued]
  std::thread thread_;
};

}  // namespace kernel_files::detail
