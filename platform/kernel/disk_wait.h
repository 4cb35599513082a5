#pragma once
// Inside the file calls: a system call that can keep the caller waiting for
// the disk for seconds (a sync, the removal of a file of gigabytes) runs on a
// thread of the stand-in's own while the caller's thread calls the program's
// WhileWaitingForDisk hook. The caller's thread touches no file meanwhile.
#include <cerrno>
#include <chrono>
#include <future>
#include <utility>

#include "platform/kernel/file_calls.h"

namespace kernel_files::detail {

// `call` returns what the system call returns and leaves its errno; so does this.
template <class Call>
int WaitingForDisk(Call call) {
  if (WhileWaitingForDisk == nullptr) return call();
  std::future<std::pair<int, int>> done = std::async(std::launch::async, [&call] {
    const int result = call();
    return std::pair{result, errno};
  });
  while (done.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready) WhileWaitingForDisk();
  const auto [result, error] = done.get();
  errno = error;
  return result;
}

}  // namespace kernel_files::detail
