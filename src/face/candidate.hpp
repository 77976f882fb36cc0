#pragma once

#include <cstdint>
#include <vector>

namespace quillmere::face {

// A square box in original-image pixels with the score of the stage that produced it.
struct Candidate {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  double score = 0.0;
};

using CandidateList = std::vector<Candidate>;

// The overlap ratio of two boxes (intersection over union, corners inclusive, in f32) exceeds
// `threshold`.
bool overlaps_more_than(const Candidate& a, const Candidate& b, float threshold) noexcept;

// Non-maximum suppression: sorts by score (largest first), keeps each box not yet absorbed and
// adds to its score the scores of the later boxes whose overlap ratio exceeds `threshold`.
CandidateList suppress_overlaps(CandidateList boxes, float threshold);

// The boxes suppress_overlaps keeps, each with its own score, ties in score taken in list order
// (a stable sort). Lists of boxes that cannot overlap by more than `threshold` can so be
// suppressed apart and their leaders merged by score, list order breaking ties.
CandidateList overlap_leaders(CandidateList boxes, float threshold);

}  // namespace quillmere::face
