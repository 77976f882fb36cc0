#pragma once

#include <memory>

#include "face/face_detector.hpp"
#include "imaging/mark_placement.hpp"

namespace quillmere::face {

// Position `auto`: looks for faces on each fitted photo (BT.601 luma of the photo as decoded)
// and places the mark by the random search that avoids them. Owns the publish's detector; used
// by one photo job at a time and handed between jobs by moving its pointer.
class FacePlacer final : public imaging::AutoPlacer {
 public:
  explicit FacePlacer(FaceDetector detector) : detector_(std::move(detector)) {}

  imaging::MarkChooser study(const imaging::Image& fitted, Threads threads) override;
  // The search's share and the grey copy of the photo it runs on.
  [[nodiscard]] imaging::PlacerMemory memory(std::uint32_t width, std::uint32_t height) const noexcept override;

 private:
  FaceDetector detector_;
};

// The placer of one publish, with the detector built from the embedded model (fatal if the
// model does not parse).
std::unique_ptr<imaging::AutoPlacer> make_face_placer();

}  // namespace quillmere::face
