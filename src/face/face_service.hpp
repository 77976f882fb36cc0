#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "face/face_detector.hpp"
#include "face/placement.hpp"

namespace quillmere::face {

// Builds the detector from the model embedded in the program (the application keeps the default
// settings). The model is constant data, so a parse failure is a broken build: it stops the program.
FaceDetector build_face_detector(DetectorSettings settings = {}, std::size_t threads = 0);

// BT.601 luma in 14-bit fixed point with rounding: (4899 R + 9617 G + 1868 B + 8192) >> 14.
inline std::uint8_t luma_bt601(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
  return static_cast<std::uint8_t>((4899U * r + 9617U * g + 1868U * b + 8192U) >> 14U);
}

// Grey pixels of an interleaved 8-bit image with 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA)
// channels; alpha is ignored.
std::vector<std::uint8_t> to_grey(std::span<const std::uint8_t> pixels, std::size_t pixel_count, int channels);

// Runs the detector on a grey photo and keeps the confident faces.
std::vector<FaceBox> detect_faces(FaceDetector& detector, const GreyImage& image);

}  // namespace quillmere::face
