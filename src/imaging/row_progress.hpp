#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace quillmere::imaging {

// How many leading rows of an image are written, while one thread writes them and others
// read the rows written so far.
class RowProgress {
 public:
  // Rows [0, rows) are written; `rows` never goes down. Waiting readers are woken only when
  // `wake` is set: waking them for every few rows costs the writer more than the readers gain.
  void advance(std::uint32_t rows, bool wake = true) noexcept {
    rows_.store(rows, std::memory_order_release);
    if (wake) rows_.notify_all();
  }

  // No more rows will be written: every wait ends, and waits for rows not yet written fail.
  void abandon() noexcept { advance(kAbandoned); }

  // Waits until rows [0, rows) are written (true) or the rows are abandoned (false).
  bool wait_for(std::uint32_t rows) const noexcept {
    std::uint32_t now = rows_.load(std::memory_order_acquire);
    while (now < rows) {
      rows_.wait(now, std::memory_order_acquire);
      now = rows_.load(std::memory_order_acquire);
    }
    return now != kAbandoned;
  }

 private:
  static constexpr std::uint32_t kAbandoned = std::numeric_limits<std::uint32_t>::max();
  std::atomic<std::uint32_t> rows_{0};
};

}  // namespace quillmere::imaging
