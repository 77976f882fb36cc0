#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "face/face_detector.hpp"

namespace quillmere::face {

// A detected face kept for placement, in pixels of the fitted photo.
struct FaceBox {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

struct MarkPosition {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

inline constexpr double MIN_FACE_SCORE = 5.0;
inline constexpr std::size_t MAX_PLACEMENT_CANDIDATES = 60;

// Uniform draws of signed 64-bit integers from inclusive ranges.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::int64_t uniform(std::int64_t low, std::int64_t high) = 0;
};

// Detections scoring at least MIN_FACE_SCORE, in the detector's order (NaN scores are dropped).
std::vector<FaceBox> keep_confident_faces(std::span<const Detection> detections);

// Top-left point of a mw x mh mark inside margin m on a W x H photo. Without faces: one random
// draw for x then one for y. With faces: up to MAX_PLACEMENT_CANDIDATES draws, stopping at the
// first that overlaps no face, else the earliest with the least summed overlap area.
MarkPosition choose_free_position(std::span<const FaceBox> faces, std::uint32_t photo_width,
                                  std::uint32_t photo_height, std::int64_t mark_width, std::int64_t mark_height,
                                  std::int64_t margin, RandomSource& random);

}  // namespace quillmere::face
