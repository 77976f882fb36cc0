#pragma once

#include <array>
#include <cstdint>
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
};

// The sliding-window level of the cascade: builds the image pyramid, computes the LAB codes of
// every level and runs each branch's boosted classifier over the windows. Returns one candidate
// list per branch, ordered by (level, y, x). A large level is resampled and coded in bands of
// rows, so only a band of it is held at once. Keeps its buffers between calls.
class LabScanner {
 public:
  std::vector<CandidateList> scan(GreyView image, const std::vector<LabStage>& branches, const ScanSettings& settings,
                                  Threads threads);

 private:
  // Window rows [first, last) of one level: window row r starts at level row r * step_y.
  struct WindowRows {
    std::size_t first = 0;
    std::size_t last = 0;
  };

  void scan_level(GreyView image, int level_width, int level_height, float scale,
                  const std::vector<LabStage>& branches, const ScanSettings& settings, Threads threads,
                  std::vector<CandidateList>& out);
  // Level rows [row_begin, row_end): rows of `image` itself at its own size, else resampled into level_.
  GreyView resample_band(GreyView image, int level_width, int level_height, int row_begin, int row_end,
                         Threads threads);
  // The LAB code of every window position of `rows` (a band of a level) into codes_, rows
  // `rows.width` apart.
  void compute_lab_codes(GreyView rows, Threads threads);
  // Each branch's classifier over the windows of `rows`, whose first row `band` starts at,
  // appending the hits to `out`.
  void scan_windows(GreyView band, WindowRows rows, float scale, const std::vector<LabStage>& branches,
                    const ScanSettings& settings, Threads threads, std::vector<CandidateList>& out);

  std::vector<std::uint8_t> level_;
  std::vector<std::uint8_t> codes_;
  std::vector<std::vector<CandidateList>> row_hits_;  // [window row of the band][branch]
};

}  // namespace quillmere::face
