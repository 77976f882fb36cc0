#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <thread>

#include "core/parallel_for.hpp"
#include "imaging/decode.hpp"
#include "imaging/resample.hpp"
#include "imaging/row_progress.hpp"

namespace quillmere::imaging {

// Fits an image within limit x limit (the rule of fit_size on its full stored size) while its
// decoder writes the rows: the fit runs on its own threads and follows the decoder down the
// image, so decoding and resampling overlap, and the memory of the rows it has passed goes
// back to the system, so the decoded image is never whole in memory (its pixels are not for
// use afterwards). Give it to the decoder as its RowListener.
class StreamingFit final : public RowListener, public RowsPassed {
 public:
  StreamingFit(std::uint32_t limit, Threads threads) noexcept : limit_(limit), threads_(threads) {}
  StreamingFit(const StreamingFit&) = delete;
  StreamingFit& operator=(const StreamingFit&) = delete;
  ~StreamingFit() { ended(); }

  void started(RasterRows<std::uint8_t> rows, std::uint32_t full_width, std::uint32_t full_height,
               std::uint32_t reduction) noexcept override;
  void written(std::uint32_t rows) noexcept override {
    // The fit is woken every 32 rows and for the last row.
    const bool wake = rows >= height_ || rows / 32 != written_ / 32;
    written_ = rows;
    progress_.advance(rows, wake);
  }
  void ended() noexcept override;
  void passed(std::uint32_t row) noexcept override;

  // After the decoder returned: the fitted image; nullopt when no fit ran here (none was
  // needed, the decoder does not report rows, or it stopped before the last). Rethrows what
  // the fit threw.
  std::optional<Image> take();

  // Wall milliseconds the decoder's end waited for the fit to finish.
  double tail_ms() const noexcept { return tail_ms_; }

 private:
  std::uint32_t limit_;
  Threads threads_;
  RowProgress progress_;
  RasterRows<std::uint8_t> rows_;
  std::atomic<std::size_t> discarded_{0};  // bytes at the start of the rows given back
  std::uint32_t height_ = 0;  // rows the decoder will write
  std::uint32_t written_ = 0;
  Raster8 fitted_;
  std::exception_ptr failure_;
  std::jthread worker_;
  bool ran_ = false;
  double tail_ms_ = 0.0;
};

}  // namespace quillmere::imaging
