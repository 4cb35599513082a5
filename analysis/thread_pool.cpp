#include "analysis/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace analysis {
namespace {

struct Job {
  size_t count;
  void (*call)(void*, size_t);
  void* context;
  std::atomic<size_t> next{0};
  size_t done = 0;  // indices finished; under the pool's lock
  int helpers = 0;  // workers that hold the job; it lives until they let go
};

class Pool {
 public:
  Pool() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < cores; ++i) std::thread([this] { Serve(); }).detach();
    workers_ = cores - 1;
  }

  void Run(size_t count, void (*call)(void*, size_t), void* context) {
    if (workers_ == 0 || count <= 1) {
      for (size_t i = 0; i < count; ++i) call(context, i);
      return;
    }
    Job job{count, call, context};
    {
      const std::lock_guard lock(mutex_);
      jobs_.push_back(&job);
    }
    wake_.notify_all();
    const size_t finished = Work(job);
    std::unique_lock lock(mutex_);
    Withdraw(job);
    job.done += finished;
    finished_.wait(lock, [&] { return job.done == job.count && job.helpers == 0; });
  }

 private:
  // Takes indices until none is left; gives how many it ran.
  static size_t Work(Job& job) {
    size_t finished = 0;
    for (size_t i = job.next++; i < job.count; i = job.next++, ++finished) job.call(job.context, i);
    return finished;
  }

  void Withdraw(Job& job) {
    const auto at = std::find(jobs_.begin(), jobs_.end(), &job);
    if (at != jobs_.end()) jobs_.erase(at);
  }

  // A worker: the newest step first, so that a nested step, which its
  // starter waits for, is finished before older ones are taken up again.
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      Job& job = *jobs_.back();
      if (job.next.load() >= job.count) {
        Withdraw(job);
        continue;
      }
      ++job.helpers;
      lock.unlock();
      const size_t finished = Work(job);
      lock.lock();
      Withdraw(job);
      job.done += finished;
      --job.helpers;
      if (job.done == job.count && job.helpers == 0) finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::vector<Job*> jobs_;
  unsigned workers_ = 0;
};

}  // namespace

void RunOnPool(size_t count, void (*call)(void* context, size_t index), void* context) {
  // Never destroyed: its workers wait for work until the process ends.
  static Pool* const pool = new Pool;
  pool->Run(count, call, context);
}

}  // namespace analysis
