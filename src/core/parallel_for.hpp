#pragma once

#include <cstddef>
#include <functional>

namespace quillmere {

class WorkerPool;

// The CPUs this process may run on (its affinity mask), at least 1.
unsigned available_cpus() noexcept;

// How many threads one job may use; 0 means one per available CPU. Results never depend on
// it: callers split work so that every item is computed the same way on any thread. With a
// pool, the helper threads come from it (as many of its threads as are free); without one,
// each loop starts its own.
struct Threads {
  unsigned count = 0;
  WorkerPool* pool = nullptr;  // not owned

  unsigned resolve() const noexcept { return count != 0 ? count : available_cpus(); }
};

// Calls body(begin, end) on disjoint consecutive ranges covering [0, total), on up to
// `threads` threads (the calling thread among them). The ranges are fixed by `total` and
// `min_chunk` alone (each at least `min_chunk` long, so small jobs stay on one thread); threads
// claim them in order as they free up, so uneven ranges still balance. An exception thrown by
// body on any thread reaches the caller once every range has ended (the lowest range's first).
void parallel_for(std::size_t total, Threads threads, std::size_t min_chunk,
                  const std::function<void(std::size_t, std::size_t)>& body);

}  // namespace quillmere
