#pragma once
// One set of worker threads for the whole process, started at the first
// parallel step and kept: a recovery runs hundreds of short parallel steps,
// and starting threads for each cost more than some of the steps themselves.
// Steps may nest (a body may run a parallel step of its own); the thread
// that starts a step works on it too.
#include <cstddef>

namespace analysis {

// Runs call(context, i) for i in [0, count), each index once, on the pool and
// the calling thread; returns when all are done.
void RunOnPool(size_t count, void (*call)(void* context, size_t index), void* context);

// The same for any callable: body(i) for i in [0, count). The bodies must not
// share writable state.
template <typename Body>
void ParallelFor(size_t count, const Body& body) {
  RunOnPool(
      count, [](void* context, size_t index) { (*static_cast<const Body*>(context))(index); },
      const_cast<Body*>(&body));
}

}  // namespace analysis
