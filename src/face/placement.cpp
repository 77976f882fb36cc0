/*
 * Filters detections by score and picks a random mark position that avoids the kept faces; when
 * faces are present, each candidate is scored by the area it would cover on them.
 */
#include "face/placement.hpp"

#include <algorithm>

namespace quillmere::face {
namespace {

// Length shared by two intervals, or 0 when they only touch or lie apart; 10..30 and 25..45 share
// 5.
std::int64_t overlap(std::int64_t a_start, std::int64_t a_length, std::int64_t b_start, std::int64_t b_length) {
  const std::int64_t extent = std::min(a_start + a_length, b_start + b_length) - std::max(a_start, b_start);
  return extent > 0 ? extent : 0;
}

}  // namespace

std::vector<FaceBox> keep_confident_faces(std::span<const Detection> detections) {
  std::vector<FaceBox> faces;
  for (const Detection& d : detections) {
    if (d.score >= MIN_FACE_SCORE) faces.push_back(FaceBox{d.x, d.y, d.width, d.height});
  }
  return faces;
}

MarkPosition choose_free_position(std::span<const FaceBox> faces, std::uint32_t photo_width,
                                  std::uint32_t photo_height, std::int64_t mark_width, std::int64_t mark_height,
                                  std::int64_t margin, RandomSource& random) {
  // If the mark does not fit, the range collapses to the margin: a 200-wide mark on a 200-wide
  // photo with margin 20 gives max(20, -20) = 20.
  const std::int64_t max_x = std::max(margin, std::int64_t{photo_width} - mark_width - margin);
  const std::int64_t max_y = std::max(margin, std::int64_t{photo_height} - mark_height - margin);
  auto draw = [&] {
    const std::int64_t x = random.uniform(margin, max_x);
    const std::int64_t y = random.uniform(margin, max_y);
    return MarkPosition{x, y};
  };
  if (faces.empty()) return draw();

  MarkPosition best;
  std::int64_t best_score = 0;
  for (std::size_t candidate = 0; candidate < MAX_PLACEMENT_CANDIDATES; ++candidate) {
    const MarkPosition at = draw();
    std::int64_t score = 0;
    for (const FaceBox& face : faces) {
      // Each face adds x overlap times y overlap, which is its covered area; where faces overlap
      // each other, that area is counted once per face.
      score += overlap(face.x, face.width, at.x, mark_width) * overlap(face.y, face.height, at.y, mark_height);
    }
    if (score == 0) return at;
    if (candidate == 0 || score < best_score) {
      best = at;
      best_score = score;
    }
  }
  return best;
}

}  // namespace quillmere::face
