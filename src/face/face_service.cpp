/*
 * Builds the application's detector from the model bytes compiled into the program and runs it on
 * grey photos. A model that fails to parse prints the parser's message and stops the process.
 */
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

std::vector<FaceBox> detect_faces(FaceDetector& detector, const GreyImage& image, Threads threads) {
  const std::vector<Detection> detections = detector.detect(image, threads);
  return keep_confident_faces(detections);
}

}  // namespace quillmere::face
