#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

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
};

// The sliding-window level of the cascade: builds the image pyramid, computes the LAB codes of
// every level and runs each branch's boosted classifier over the windows. Returns one candidate
// list per branch, ordered by (level, y, x). Keeps its buffers between calls.
class LabScanner {
 public:
  std::vector<CandidateList> scan(GreyView image, const std::vector<LabStage>& branches, const ScanSettings& settings,
                                  Threads threads);

 private:
  void scan_level(GreyView image, int level_width, int level_height, float scale,
                  const std::vector<LabStage>& branches, const ScanSettings& settings, Threads threads,
                  std::vector<CandidateList>& out);
  // The level image: `image` itself at its own size, else resampled into level_.
  GreyView resample_level(GreyView image, int level_width, int level_height, Threads threads);
  // The LAB code of every window position of the level into codes_, rows `level.width` apart.
  void compute_lab_codes(GreyView level, Threads threads);
  // Each branch's classifier over the windows of the level, appending the hits to `out`.
  void scan_windows(GreyView level, float scale, const std::vector<LabStage>& branches, const ScanSettings& settings,
                    Threads threads, std::vector<CandidateList>& out);

  std::vector<std::uint8_t> level_;
  std::vector<std::uint8_t> codes_;
  std::vector<std::vector<CandidateList>> row_hits_;  // [window row][branch]
};

}  // namespace quillmere::face
