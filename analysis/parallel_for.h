#pragma once
// Runs body(i) for i in [0, count) on all cores, each index once; returns when
// all are done. The bodies must not share writable state.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace analysis {

template <typename Body>
void ParallelFor(size_t count, const Body& body) {
  const size_t workers = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  if (workers <= 1) {
    for (size_t i = 0; i < count; ++i) body(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  const auto work = [&] {
    for (size_t i = next++; i < count; i = next++) body(i);
  };
  for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace analysis
