#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "face/band_budget.hpp"
#include "face/bilinear.hpp"
#include "face/candidate.hpp"
#include "face/face_model.hpp"
#include "core/parallel_for.hpp"

namespace quillmere::face {

struct ScanSettings {
  float max_scale = 2.0F;  // 40 / smallest face
  int max_face = 0;        // 0: no limit
  float factor = 0.8F;
  int step_x = 4;
  int step_y = 4;
  // Level pixels resampled and coded at once, the window's overlap included (a band holds at
  // least one window row). A level larger than this is done in bands of rows; the results do
  // not depend on it, only the memory held does.
  std::size_t band_pixels = kBandPixels;
  // Bytes the coding threads' rows may take at once (at least one thread codes).
  std::size_t coding_bytes = kCodingBytes;
};

// Bytes one coding thread holds for its rows while it codes a band `level_width` pixels wide.
std::size_t coding_row_bytes(std::size_t level_width) noexcept;

// The threads that code a band `level_width` pixels wide within `coding_bytes`: at least one.
std::size_t coding_threads(std::size_t level_width, std::size_t coding_bytes) noexcept;

// The side of a level's windows in pixels of the image the pyramid is built from.
std::int32_t window_side(float scale) noexcept;

// A window a branch accepted: its score and its place in its level's grid of windows,
// row * columns + column (a level has fewer than 2^32 windows: its image would hold 2^36 pixels).
struct WindowHit {
  float score = 0.0F;
  std::uint32_t window = 0;
};
using HitList = std::vector<WindowHit>;

// Where the windows of one pyramid level lie in the image the pyramid is built from.
struct LevelGrid {
  float scale = 1.0F;
  std::uint32_t columns = 0;  // windows in a row
  std::uint32_t rows = 0;     // rows of windows
  int step_x = 4;
  int step_y = 4;

  // The window's box in image pixels, with the hit's score.
  [[nodiscard]] Candidate box(const WindowHit& hit) const noexcept;
};

// Receives the hits of one pyramid level, one list per branch ordered by window; it may take
// the lists' contents. The next level, if any, has scale * factor.
using LevelSink = std::function<void(const LevelGrid& grid, std::vector<HitList>& level)>;

// The sliding-window level of the cascade: builds the image pyramid, computes the LAB codes of
// every level and runs each branch's boosted classifier over the windows. A large level is
// resampled and coded in bands of rows, so only a band of it is held at once; its candidates go
// to the sink level by level, largest level first. Keeps its buffers between calls.
class LabScanner {
 public:
  void scan_levels(GreyView image, const std::vector<LabStage>& branches, const ScanSettings& settings,
                   Threads threads, const LevelSink& sink);
  // Every level's candidates gathered: one list per branch, ordered by (level, y, x).
  std::vector<CandidateList> scan(GreyView image, const std::vector<LabStage>& branches, const ScanSettings& settings,
                                  Threads threads);
  // The most threads a scan has coded its bands on since the scanner was made.
  [[nodiscard]] std::size_t most_coding_threads() const noexcept { return most_coders_; }

 private:
  // Window rows [first, last) of one level: window row r starts at level row r * step_y.
  struct WindowRows {
    std::size_t first = 0;
    std::size_t last = 0;
  };

  void scan_level(GreyView image, int level_width, int level_height,
                  const std::vector<LabStage>& branches, const ScanSettings& settings, Threads threads,
                  std::size_t coders, std::vector<HitList>& out);
  // Level rows [row_begin, row_end): rows of `image` itself at its own size, else resampled into level_.
  GreyView resample_band(GreyView image, int level_width, int level_height, int row_begin, int row_end,
                         Threads threads);
  // The LAB code of every window position of `rows` (a band of a level) into codes_, rows
  // `rows.width` apart, on at most `coders` threads.
  void compute_lab_codes(GreyView rows, Threads threads, std::size_t coders);
  // Each branch's classifier over the windows of `rows`, whose first row `band` starts at,
  // appending the hits to `out`.
  void scan_windows(GreyView band, WindowRows rows, const std::vector<LabStage>& branches,
                    const ScanSettings& settings, Threads threads, std::vector<HitList>& out);

  std::vector<std::uint8_t> level_;
  std::vector<std::uint8_t> codes_;
  // The rows of each coding thread: horizontal triple sums and 3x3 block sums.
  struct CodingRows {
    std::vector<std::int16_t> triples;
    std::vector<std::int16_t> blocks;
  };
  std::vector<CodingRows> coding_;
  std::size_t most_coders_ = 0;
  std::vector<std::vector<HitList>> row_hits_;  // [window row of the band][branch]
};

}  // namespace quillmere::face
