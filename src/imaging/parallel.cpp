/*
 * Splits [0, total) into near-equal consecutive ranges. Each range after the first runs on a
 * std::jthread, and the calling thread runs the first; the threads join when helpers is destroyed.
 */
#include "imaging/parallel.hpp"

namespace quillmere::imaging {

void parallel_ranges(std::size_t total, Threads threads, std::size_t min_chunk,
                     const std::function<void(std::size_t, std::size_t)>& body) {
  if (total == 0) return;
  // For example, total 100 with min_chunk 64 gives one part, which runs inline; a min_chunk of 0
  // counts as 1.
  const std::size_t by_size = std::max<std::size_t>(1, total / std::max<std::size_t>(1, min_chunk));
  const std::size_t parts = std::min<std::size_t>(threads.resolve(), by_size);
  if (parts <= 1) {
    body(0, total);
    return;
  }
  std::vector<std::jthread> helpers;
  helpers.reserve(parts - 1);
  // For example, total 10 in 3 parts gives bounds 0, 3, 6, 10.
  const auto bound = [&](std::size_t part) { return total * part / parts; };
  for (std::size_t part = 1; part < parts; ++part) {
    helpers.emplace_back([&body, begin = bound(part), end = bound(part + 1)] { body(begin, end); });
  }
  body(0, bound(1));
}

}  // namespace quillmere::imaging
