#pragma once

#include <cstdint>

#include "imaging/image.hpp"
#include "core/parallel_for.hpp"
#include "imaging/row_progress.hpp"

namespace quillmere::imaging {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// True when an image of this size must be resampled to fit within limit x limit: the limit
// is not 0 and the longer side is greater than it.
bool needs_fit(Size size, std::uint32_t limit) noexcept;

// The size an image is fitted to: unchanged when no fit is needed, otherwise
// ratio = min(limit / w, limit / h) and each side max(1, round(side x ratio)), in 64-bit
// floating point with halves rounded away from zero. The longer side comes out as the limit.
Size fit_size(Size size, std::uint32_t limit) noexcept;

// The span of the original plane a raster stands for, in the raster's own pixels: by default
// (0) its size; a decoder's image reduced by r from a full side s stands for s / r pixels,
// its last pixel covering what remains. Output pixels are spread over that span.
struct Extent {
  double width = 0.0;
  double height = 0.0;
};

// The vector instructions of the resampler's row passes: the widest this processor has (AVX
// where present), or SSE alone, which every x86-64 processor has. Both give the same samples.
enum class VectorPath { Widest, Sse };

// Bytes the threads of one resize may hold for their rows at once: a resize runs on as many
// threads as this budget has room for (at least one), whatever the machine has, so what it
// holds, and the estimate of it, does not depend on the thread count.
inline constexpr std::uint64_t kResizeRowBytes = std::uint64_t{8} << 20;

// Lanczos3 resampling to exactly width x height (both at least 1), in the image's own
// sample format, on at most `threads` threads and no more than `row_bytes` has room for (the
// samples are the same on any). Reductions of 16 times or more average integer boxes of source
// pixels first, so time and memory stay proportional to the source pixels and the output.
// Weights are computed per output pixel and normalised to sum to 1 (edges renormalised),
// channels are filtered independently (straight alpha), the intermediate is kept in float, and
// the result is rounded and clamped. A flat image stays exactly flat.
template <typename T>
Raster<T> resize_lanczos3(const Raster<T>& source, Size size, Threads threads = {}, Extent extent = {},
                          VectorPath path = VectorPath::Widest, std::uint64_t row_bytes = kResizeRowBytes);
Image resize_lanczos3(const Image& source, Size size, Threads threads = {}, Extent extent = {},
                      VectorPath path = VectorPath::Widest);

// resize_lanczos3(to_rgba8(source), size, threads), the same samples, without the RGBA copy
// of the whole source: 8-bit pixels are expanded to RGBA as the resize reads them (16-bit
// ones are first scaled to 8 bits in their own channels).
Raster8 resize_lanczos3_rgba8(const Image& source, Size size, Threads threads = {});

// What one thread of a resize from `source` to `target` holds for its rows, at most, with
// `channels` samples a pixel (4 for resize_lanczos3_rgba8): the rows it has filtered across and
// its source row, as floats.
std::uint64_t resize_row_bytes(Size source, Size target, std::uint8_t channels) noexcept;

// What resize_lanczos3 from `source` to `target` holds besides the two images, at most, on any
// thread count: both axes' weights and its threads' rows, within `row_bytes` (or one thread's).
std::uint64_t resize_working_bytes(Size source, Size target, std::uint8_t channels,
                                   std::uint64_t row_bytes = kResizeRowBytes) noexcept;

// Told which source rows a resize of arriving rows will not read again.
class RowsPassed {
 public:
  // Source rows [0, row) will not be read again. Called from the resize's threads, maybe at
  // once and out of order: a lower `row` may come after a higher one.
  virtual void passed(std::uint32_t row) noexcept = 0;

 protected:
  ~RowsPassed() = default;
};

// resize_lanczos3 of rows that are still being written: each source row is read once
// `arriving` says it is in, and `passed` hears which rows are no longer needed. The result is
// the same as resizing the finished rows; when the rows are abandoned it is unspecified.
Raster8 resize_lanczos3_as_rows_arrive(RasterRows<std::uint8_t> source, Size size, Threads threads, Extent extent,
                                       const RowProgress& arriving, RowsPassed& passed);

// The image fitted within limit x limit by the rule of fit_size, or an unchanged copy.
Image fit_within(const Image& image, std::uint32_t limit, Threads threads = {});

}  // namespace quillmere::imaging
