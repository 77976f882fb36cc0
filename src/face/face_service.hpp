#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "face/face_detector.hpp"
#include "face/face_avoiding_placement.hpp"

namespace quillmere::face {

// Builds the detector from the model embedded in the program (the application keeps the default
// settings). The model is constant data, so a parse failure is a broken build: it stops the program.
FaceDetector build_face_detector(DetectorSettings settings = {}, std::size_t threads = 0);

// Runs the detector on a grey photo, on `threads`, and keeps the confident faces.
std::vector<FaceBox> detect_faces(FaceDetector& detector, const GreyImage& image, Threads threads);

}  // namespace quillmere::face
