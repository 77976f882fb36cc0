#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "face/face_detector.hpp"
#include "imaging/mark_placement.hpp"

namespace quillmere::face {

// A detected face kept for placement, in pixels of the fitted photo.
struct FaceBox {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

inline constexpr double MIN_FACE_SCORE = 5.0;
inline constexpr std::size_t MAX_PLACEMENT_CANDIDATES = 60;

// Detections scoring at least MIN_FACE_SCORE, in the detector's order (NaN scores are dropped).
std::vector<FaceBox> keep_confident_faces(std::span<const Detection> detections);

// Top-left point of the request's mark inside its margins. Without faces: one random_position
// draw. With faces: up to MAX_PLACEMENT_CANDIDATES draws, stopping at the first that overlaps no
// face, else the earliest with the least summed overlap area.
imaging::MarkPoint choose_free_position(std::span<const FaceBox> faces, const imaging::PlacementRequest& request,
                                        imaging::RandomSource& random);

}  // namespace quillmere::face
