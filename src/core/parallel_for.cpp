#include "core/parallel_for.hpp"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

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
  const std::size_t by_size = std::max<std::size_t>(1, total / std::max<std::size_t>(1, min_chunk));
  const std::size_t parts = std::min<std::size_t>(threads.resolve(), by_size);
  if (parts <= 1) {
    body(0, total);
    return;
  }
  const auto bound = [&](std::size_t part) { return total * part / parts; };
  // An exception must not escape a helper thread (that would end the process): each range
  // keeps its own, and the first one is rethrown here once every range has finished.
  std::vector<std::exception_ptr> failures(parts);
  const auto run = [&](std::size_t part) {
    try {
      body(bound(part), bound(part + 1));
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(parts - 1);
    try {
      for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(run, part);
    } catch (...) {
      // No thread to be had: the ranges without one run here.
      for (std::size_t part = helpers.size() + 1; part < parts; ++part) run(part);
    }
    run(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace quillmere
