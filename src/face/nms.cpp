#include <algorithm>

#include "face/candidate.hpp"

namespace quillmere::face {

CandidateList suppress_overlaps(CandidateList boxes, float threshold) {
  // The unstable sort of the reference, so that ties come out in the same order.
  std::sort(boxes.begin(), boxes.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });

  CandidateList kept;
  std::vector<bool> used(boxes.size(), false);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    Candidate merged = boxes[i];
    const Candidate& a = boxes[i];
    const auto area_a = static_cast<float>(a.width * a.height);
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      if (used[j]) continue;
      const Candidate& b = boxes[j];
      const auto x1 = static_cast<float>(std::max(a.x, b.x));
      const auto y1 = static_cast<float>(std::max(a.y, b.y));
      const float iw = static_cast<float>(std::min(a.x + a.width - 1, b.x + b.width - 1)) - x1 + 1.0F;
      const float ih = static_cast<float>(std::min(a.y + a.height - 1, b.y + b.height - 1)) - y1 + 1.0F;
      if (iw <= 0.0F || ih <= 0.0F) continue;
      const float inter = iw * ih;
      const float area_b = static_cast<float>(b.width * b.height);
      const float iou = inter / ((area_a + area_b) - inter);
      if (iou > threshold) {
        used[j] = true;
        merged.score += b.score;
      }
    }
    kept.push_back(merged);
  }
  return kept;
}

}  // namespace quillmere::face
