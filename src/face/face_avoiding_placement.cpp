/*
 * Places a mark so that it avoids faces. Confident detections become boxes, and random positions
 * are then tried and scored by how much area they cover on those boxes.
 */
#include "face/face_avoiding_placement.hpp"

#include <algorithm>

namespace quillmere::face {
namespace {

std::int64_t overlap(std::int64_t a_start, std::int64_t a_length, std::int64_t b_start, std::int64_t b_length) {
  // For example, spans [0,10) and [5,20) share 10 − 5 = 5; disjoint spans give 0.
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

imaging::MarkPoint choose_free_position(std::span<const FaceBox> faces, const imaging::PlacementRequest& request,
                                        imaging::RandomSource& random) {
  // With no faces, one draw is enough and no scoring is done.
  if (faces.empty()) return imaging::random_position(request, random);

  imaging::MarkPoint best;
  std::int64_t best_score = 0;
  for (std::size_t candidate = 0; candidate < MAX_PLACEMENT_CANDIDATES; ++candidate) {
    const imaging::MarkPoint at = imaging::random_position(request, random);
    std::int64_t score = 0;
    for (const FaceBox& face : faces) {
      // The area of overlap is the product of the two axis overlaps.
      score += overlap(face.x, face.width, at.x, request.mark_width) *
               overlap(face.y, face.height, at.y, request.mark_height);
    }
    if (score == 0) return at;
    // The first draw always becomes the best. The strict comparison keeps the earlier draw on
    // ties.
    if (candidate == 0 || score < best_score) {
      best = at;
      best_score = score;
    }
  }
  return best;
}

}  // namespace quillmere::face
