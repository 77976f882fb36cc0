// Overlap suppression: the indexed walk used for long lists must match the plain pairwise walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "face/candidate.hpp"

namespace quillmere::face {
namespace {

// The rule written out directly: sort by score, keep each free box, absorb every later free box
// whose f32 overlap ratio exceeds the threshold.
CandidateList pairwise(CandidateList boxes, float threshold) {
  std::sort(boxes.begin(), boxes.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  CandidateList kept;
  std::vector<bool> used(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (used[i]) continue;
    Candidate merged = boxes[i];
    const Candidate& a = boxes[i];
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Candidate& b = boxes[j];
      if (used[j]) continue;
      const auto x1 = static_cast<float>(std::max(a.x, b.x));
      const auto y1 = static_cast<float>(std::max(a.y, b.y));
      const float iw = static_cast<float>(std::min(a.x + a.width, b.x + b.width) - 1) - x1 + 1.0F;
      const float ih = static_cast<float>(std::min(a.y + a.height, b.y + b.height) - 1) - y1 + 1.0F;
      if (iw <= 0.0F || ih <= 0.0F) continue;
      const float inter = iw * ih;
      const float iou = inter / ((static_cast<float>(a.width * a.height) + static_cast<float>(b.width * b.height)) - inter);
      if (iou > threshold) {
        used[j] = true;
        merged.score += b.score;
      }
    }
    kept.push_back(merged);
  }
  return kept;
}

TEST(SuppressOverlaps, IndexedWalkMatchesPairwiseWalk) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 40; ++round) {
    // Clusters of boxes of many sizes around a few centres, some off the top-left edge, some of
    // width 0 and some exact duplicates with equal scores.
    CandidateList boxes;
    std::uniform_int_distribution<int> centre(-100, 1500);
    std::uniform_real_distribution<double> score(0.0, 1.0);
    const int clusters = 1 + round % 7;
    for (int c = 0; c < clusters; ++c) {
      const int cx = centre(random);
      const int cy = centre(random);
      const int count = 20 + round * 5;
      for (int i = 0; i < count; ++i) {
        const int side = std::uniform_int_distribution<int>(0, 400)(random) + (i % 10 == 0 ? 0 : 4);
        const int jitter = std::max(1, side / 3);
        const Candidate b{cx + std::uniform_int_distribution<int>(-jitter, jitter)(random) - side / 2,
                          cy + std::uniform_int_distribution<int>(-jitter, jitter)(random) - side / 2, side, side,
                          score(random)};
        boxes.push_back(b);
        if (i % 13 == 0) boxes.push_back(b);
      }
    }
    for (const float threshold : {0.3F, 0.8F}) {
      const CandidateList expected = pairwise(boxes, threshold);
      const CandidateList actual = suppress_overlaps(boxes, threshold);
      ASSERT_EQ(actual.size(), expected.size()) << "round " << round;
      for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].x, expected[i].x) << "round " << round << " #" << i;
        ASSERT_EQ(actual[i].y, expected[i].y) << "round " << round << " #" << i;
        ASSERT_EQ(actual[i].width, expected[i].width) << "round " << round << " #" << i;
        ASSERT_EQ(actual[i].score, expected[i].score) << "round " << round << " #" << i;
      }
    }
  }
}

// The kept box keeps its own place and size; its score sums those it absorbs, and the order
// follows the own scores even where a later box ends with a larger sum.
TEST(SuppressOverlaps, KeepsOrderOfOwnScores) {
  const CandidateList boxes = {
      {0, 0, 10, 10, 0.9}, {200, 200, 20, 20, 0.8}, {201, 200, 20, 20, 0.7}, {200, 201, 20, 20, 0.6}, {1, 0, 10, 10, 0.05}};
  const CandidateList kept = suppress_overlaps(boxes, 0.3F);
  ASSERT_EQ(kept.size(), 2U);
  EXPECT_EQ(kept[0].x, 0);
  EXPECT_DOUBLE_EQ(kept[0].score, 0.9 + 0.05);
  EXPECT_EQ(kept[1].x, 200);
  EXPECT_DOUBLE_EQ(kept[1].score, 0.8 + 0.7 + 0.6);
}

}  // namespace
}  // namespace quillmere::face
