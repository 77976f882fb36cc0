#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "face/candidate.hpp"

namespace quillmere::face {

bool overlaps_more_than(const Candidate& a, const Candidate& b, float threshold) noexcept {
  const auto x1 = static_cast<float>(std::max(a.x, b.x));
  const auto y1 = static_cast<float>(std::max(a.y, b.y));
  const float iw = static_cast<float>(std::min(a.x + a.width - 1, b.x + b.width - 1)) - x1 + 1.0F;
  const float ih = static_cast<float>(std::min(a.y + a.height - 1, b.y + b.height - 1)) - y1 + 1.0F;
  if (iw <= 0.0F || ih <= 0.0F) return false;
  const float inter = iw * ih;
  const auto area_a = static_cast<float>(a.width * a.height);
  const auto area_b = static_cast<float>(b.width * b.height);
  return inter / ((area_a + area_b) - inter) > threshold;
}

namespace {

// Below this many boxes the plain pairwise walk is as fast as building the index.
constexpr std::size_t kIndexFrom = 64;

int floor_log2(std::uint64_t v) noexcept { return static_cast<int>(std::bit_width(v)) - 1; }

// Finds, for a box, the later boxes that can overlap it by more than the threshold. Boxes are
// filed by size class (side in [2^k, 2^(k+1))) in a grid of 2^(k+1) cells by their top-left
// corner. Only for square boxes: two squares whose sides differ by more than a factor sqrt(1 / threshold) cannot
// reach the threshold (the overlap ratio is at most the ratio of their areas), so a query only
// visits the classes of similar sides and the cells a touching box can start in.
class OverlapIndex {
 public:
  OverlapIndex(const CandidateList& boxes, float threshold) : boxes_(boxes), threshold_(threshold) {
    origin_x_ = origin_y_ = 0;
    for (const Candidate& b : boxes) {
      origin_x_ = std::min<std::int64_t>(origin_x_, b.x);
      origin_y_ = std::min<std::int64_t>(origin_y_, b.y);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Candidate& b = boxes[i];
      if (b.width <= 0 || b.height <= 0) continue;  // overlaps nothing
      const int k = size_class(b);
      cells_[key(k, cell(b.x, origin_x_, k), cell(b.y, origin_y_, k))].push_back(static_cast<std::uint32_t>(i));
    }
  }

  // Indices after `i`, not yet used, that touch box i, in ascending order.
  void candidates(std::size_t i, const std::vector<bool>& used, std::vector<std::uint32_t>& out) const {
    out.clear();
    const Candidate& a = boxes_[i];
    if (a.width <= 0 || a.height <= 0) return;
    // Sides s with s^2 >= bound * side_a^2 (and the symmetric upper end) may reach the threshold;
    // the bound is loosened slightly so that f32 rounding can never matter.
    const double bound = static_cast<double>(threshold_) * 0.999;
    const double low_side = std::sqrt(bound) * a.width;
    const double high_side = a.width / std::sqrt(bound);
    const int low_class = low_side < 1.0 ? 0 : floor_log2(static_cast<std::uint64_t>(low_side));
    const int high_class = floor_log2(static_cast<std::uint64_t>(high_side));
    for (int k = low_class; k <= high_class; ++k) {
      const std::int64_t size = std::int64_t{2} << k;
      const std::int64_t x_first = cell(a.x - size + 1, origin_x_, k);
      const std::int64_t x_last = cell(a.x + a.width - 1, origin_x_, k);
      const std::int64_t y_first = cell(a.y - size + 1, origin_y_, k);
      const std::int64_t y_last = cell(a.y + a.height - 1, origin_y_, k);
      for (std::int64_t cy = y_first; cy <= y_last; ++cy) {
        for (std::int64_t cx = x_first; cx <= x_last; ++cx) {
          const auto found = cells_.find(key(k, cx, cy));
          if (found == cells_.end()) continue;
          for (std::uint32_t j : found->second) {
            if (j > i && !used[j]) out.push_back(j);
          }
        }
      }
    }
    std::sort(out.begin(), out.end());
  }

 private:
  static int size_class(const Candidate& b) noexcept {
    return floor_log2(static_cast<std::uint64_t>(b.width));
  }
  static std::int64_t cell(std::int64_t v, std::int64_t origin, int k) noexcept {
    const std::int64_t offset = v - origin;
    const std::int64_t size = std::int64_t{2} << k;
    return offset >= 0 ? offset / size : -((-offset + size - 1) / size);
  }
  static std::uint64_t key(int k, std::int64_t cx, std::int64_t cy) noexcept {
    return (static_cast<std::uint64_t>(k) << 56U) ^ (static_cast<std::uint64_t>(cy & 0xFFFFFFF) << 28U) ^
           static_cast<std::uint64_t>(cx & 0xFFFFFFF);
  }

  const CandidateList& boxes_;
  float threshold_;
  std::int64_t origin_x_ = 0;
  std::int64_t origin_y_ = 0;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

// The greedy walk over boxes already in score order: each box not yet absorbed is kept and
// absorbs the later free boxes it overlaps by more than `threshold`, adding their scores to its
// own when `sum_scores`. The kept boxes are written over the front of the list (a kept box
// never lands after its own place, and only later places are read once it is written).
CandidateList walk_sorted(CandidateList boxes, float threshold, bool sum_scores) {
  std::size_t kept = 0;
  std::vector<bool> used(boxes.size(), false);
  const auto absorb = [&](Candidate& merged, std::size_t j) {
    used[j] = true;
    if (sum_scores) merged.score += boxes[j].score;
  };
  const bool all_square = std::all_of(boxes.begin(), boxes.end(), [](const Candidate& b) { return b.width == b.height; });
  if (boxes.size() < kIndexFrom || !all_square) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (used[i]) continue;
      used[i] = true;
      Candidate merged = boxes[i];
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        if (!used[j] && overlaps_more_than(boxes[i], boxes[j], threshold)) absorb(merged, j);
      }
      boxes[kept++] = merged;
    }
    boxes.resize(kept);
    return boxes;
  }

  const OverlapIndex index(boxes, threshold);
  std::vector<std::uint32_t> nearby;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    Candidate merged = boxes[i];
    index.candidates(i, used, nearby);
    for (std::uint32_t j : nearby) {
      if (overlaps_more_than(merged, boxes[j], threshold)) absorb(merged, j);
    }
    boxes[kept++] = merged;
  }
  boxes.resize(kept);
  return boxes;
}

bool higher_score(const Candidate& a, const Candidate& b) noexcept { return a.score > b.score; }

}  // namespace

CandidateList suppress_overlaps(CandidateList boxes, float threshold) {
  // The unstable sort of the reference, so that ties come out in the same order.
  std::sort(boxes.begin(), boxes.end(), higher_score);
  return walk_sorted(std::move(boxes), threshold, true);
}

CandidateList overlap_leaders(CandidateList boxes, float threshold) {
  std::stable_sort(boxes.begin(), boxes.end(), higher_score);
  return walk_sorted(std::move(boxes), threshold, false);
}

}  // namespace quillmere::face
