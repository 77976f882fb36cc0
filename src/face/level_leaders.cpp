#include "face/level_leaders.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace quillmere::face {
namespace {

// Windows at most this many grid places apart along an axis of `step` level pixels can overlap
// by more than `threshold`: two squares of side s do only when each offset is below
// s (1 - t) / (1 + t), and rounding the boxes to whole pixels moves an offset by at most 1.
std::size_t reach(std::int32_t side, float threshold, float scale, int step) noexcept {
  const double t = std::clamp(static_cast<double>(threshold), 0.0, 1.0);
  const double pixels = static_cast<double>(side) * (1.0 - t) / (1.0 + t) + 1.0;
  return static_cast<std::size_t>(pixels * static_cast<double>(scale) / static_cast<double>(step)) + 1;
}

}  // namespace

void level_leaders(const LevelGrid& grid, const HitList& hits, float threshold, std::size_t chunk,
                   const std::function<void(const CandidateList&)>& take) {
  // Score order, ties in window order: the order of a stable sort of the level's list.
  std::vector<std::uint32_t> order(hits.size());
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return hits[a].score > hits[b].score || (hits[a].score == hits[b].score && a < b);
  });
  const std::int32_t side = window_side(grid.scale);
  const std::size_t reach_x = reach(side, threshold, grid.scale, grid.step_x);
  const std::size_t reach_y = reach(side, threshold, grid.scale, grid.step_y);
  const std::size_t columns = grid.columns;
  const auto by_window = [](const WindowHit& hit, std::size_t window) { return hit.window < window; };

  std::vector<bool> used(hits.size(), false);
  CandidateList leaders;
  for (const std::uint32_t i : order) {
    if (used[i]) continue;
    used[i] = true;
    const Candidate leader = grid.box(hits[i]);
    leaders.push_back(leader);
    const std::size_t row = hits[i].window / columns;
    const std::size_t column = hits[i].window % columns;
    const std::size_t first_column = column - std::min(column, reach_x);
    const std::size_t last_column = std::min(columns - 1, column + reach_x);
    for (std::size_t r = row - std::min(row, reach_y); r <= row + reach_y && r < grid.rows; ++r) {
      const std::size_t last = r * columns + last_column;
      for (auto it = std::lower_bound(hits.begin(), hits.end(), r * columns + first_column, by_window);
           it != hits.end() && it->window <= last; ++it) {
        const auto j = static_cast<std::size_t>(it - hits.begin());
        if (!used[j] && overlaps_more_than(leader, grid.box(*it), threshold)) used[j] = true;
      }
    }
    if (leaders.size() == chunk) {
      take(leaders);
      leaders.clear();
    }
  }
  if (!leaders.empty()) take(leaders);
}

}  // namespace quillmere::face
