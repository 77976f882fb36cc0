/*
 * Runs the fit on a worker thread started when the decoder reports its raster, while the decoder's
 * row counts reach it through progress_. started sets the shared state before the thread exists,
 * and passed may run on several resize threads at once, so it only ever raises discarded_. ended
 * stops and joins the worker, and take calls ended before reading what the worker left.
 */
#include "imaging/streaming_fit.hpp"

#include <algorithm>
#include <chrono>

#include "core/large_array.hpp"

namespace quillmere::imaging {

void StreamingFit::started(RasterRows<std::uint8_t> rows, std::uint32_t full_width, std::uint32_t full_height,
                           std::uint32_t reduction) noexcept {
  const Size full{full_width, full_height};
  // With no fit needed no worker starts, ran_ stays false and take returns nullopt.
  if (!needs_fit(full, limit_)) return;
  const Size size = fit_size(full, limit_);
  // The raster covers full / reduction pixels of the plane: a full width of 4000 reduced by 2
  // gives an extent width of 2000.0.
  const Extent extent{full_width / static_cast<double>(reduction), full_height / static_cast<double>(reduction)};
  try {
    height_ = rows.height;
    rows_ = rows;
    worker_ = std::jthread([this, rows, size, extent] {
      try {
        fitted_ = resize_lanczos3_as_rows_arrive(rows, size, threads_, extent, progress_, *this);
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
    // Set only once the thread exists, so a failed start leaves take returning nullopt.
    ran_ = true;
  } catch (...) {
    // No memory or no thread to be had: the caller fits the finished image.
  }
}

void StreamingFit::ended() noexcept {
  if (!worker_.joinable()) return;
  // A decoder that stopped early must abandon the progress, or the worker would wait forever for
  // rows that never come.
  if (written_ < height_) progress_.abandon();
  const auto start = std::chrono::steady_clock::now();
  worker_.join();
  tail_ms_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void StreamingFit::passed(std::uint32_t row) noexcept {
  // In whole huge pages, the pages that hold the rows.
  const std::size_t row_bytes = std::size_t{rows_.width} * rows_.channels;
  // The row's byte offset, rounded down to a whole number of huge pages.
  const std::size_t below = std::min<std::size_t>(row, rows_.height) * row_bytes / kHugePageBytes * kHugePageBytes;
  std::size_t done = discarded_.load(std::memory_order_relaxed);
  while (below > done) {
    // On failure `done` reloads, so the loop ends once another thread has given back at least as
    // much.
    if (discarded_.compare_exchange_weak(done, below, std::memory_order_relaxed)) {
      discard_pages(const_cast<std::uint8_t*>(rows_.samples), done, below);
      return;
    }
  }
}

std::optional<Image> StreamingFit::take() {
  ended();
  if (!ran_) return std::nullopt;
  if (failure_) std::rethrow_exception(failure_);
  // Rows were abandoned, so the fitted samples are unspecified.
  if (written_ < height_) return std::nullopt;
  return Image(std::move(fitted_));
}

}  // namespace quillmere::imaging
