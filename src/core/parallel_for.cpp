#include "core/parallel_for.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "core/worker_pool.hpp"

namespace quillmere {

unsigned available_cpus() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

void parallel_for(std::size_t total, Threads threads, std::size_t min_chunk,
                  const std::function<void(std::size_t, std::size_t)>& body) {
  if (total == 0) return;
  const std::size_t chunks = std::max<std::size_t>(1, total / std::max<std::size_t>(1, min_chunk));
  const std::size_t workers = std::min<std::size_t>(threads.resolve(), chunks);
  if (workers <= 1) {
    body(0, total);
    return;
  }
  const auto bound = [&](std::size_t chunk) { return total * chunk / chunks; };
  std::atomic<std::size_t> next{0};
  // An exception must not escape a helper thread (that would end the process): each chunk
  // keeps its own, and the first one is rethrown here once every worker has stopped.
  std::vector<std::exception_ptr> failures(chunks);
  const std::function<void()> work = [&] {
    for (;;) {
      const std::size_t chunk = next.fetch_add(1, std::memory_order_relaxed);
      if (chunk >= chunks) return;
      try {
        body(bound(chunk), bound(chunk + 1));
      } catch (...) {
        failures[chunk] = std::current_exception();
      }
    }
  };
  if (threads.pool != nullptr) {
    threads.pool->share(static_cast<unsigned>(workers - 1), work);
  } else {
    std::vector<std::jthread> helpers;
    helpers.reserve(workers - 1);
    try {
      for (std::size_t i = 1; i < workers; ++i) helpers.emplace_back(work);
    } catch (...) {
      // No more threads to be had: the ones started and this one share the chunks.
    }
    work();
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace quillmere
