#include "face/face_service.hpp"

#include <cstdio>
#include <cstdlib>

#include <embedded/face_model.hpp>

namespace quillmere::face {

FaceDetector build_face_detector(DetectorSettings settings, std::size_t threads) {
  auto detector = FaceDetector::create(embedded::face_model(), settings, threads);
  if (!detector) {
    std::fprintf(stderr, "embedded face model bytes should always be well-formed: %s\n", detector.error().c_str());
    std::abort();
  }
  return std::move(*detector);
}

std::vector<std::uint8_t> to_grey(std::span<const std::uint8_t> pixels, std::size_t pixel_count, int channels) {
  std::vector<std::uint8_t> grey(pixel_count);
  const auto stride = static_cast<std::size_t>(channels);
  for (std::size_t i = 0; i < pixel_count; ++i) {
    const std::uint8_t* p = pixels.data() + i * stride;
    grey[i] = channels >= 3 ? luma_bt601(p[0], p[1], p[2]) : p[0];
  }
  return grey;
}

std::vector<FaceBox> detect_faces(FaceDetector& detector, const GreyImage& image) {
  const std::vector<Detection> detections = detector.detect(image);
  return keep_confident_faces(detections);
}

}  // namespace quillmere::face
