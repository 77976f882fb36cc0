#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace quillmere::imaging {

// How many threads one photo may use; 0 means one per hardware thread. Results never depend
// on it: work is split by output rows and every row is computed the same way.
struct Threads {
  unsigned count = 0;

  unsigned resolve() const noexcept {
    if (count != 0) return count;
    return std::max(1U, std::thread::hardware_concurrency());
  }
};

// Calls body(begin, end) on disjoint consecutive ranges covering [0, total), on up to
// `threads` threads (the calling thread takes the first range). Ranges are at least
// `min_chunk` long so small jobs stay on one thread. An exception thrown by body on any
// thread reaches the caller once every range has ended.
void parallel_ranges(std::size_t total, Threads threads, std::size_t min_chunk,
                     const std::function<void(std::size_t, std::size_t)>& body);

}  // namespace quillmere::imaging
