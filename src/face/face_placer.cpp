#include "face/face_placer.hpp"

#include <vector>

#include "core/memory_reuse.hpp"
#include "face/face_avoiding_placement.hpp"
#include "face/face_service.hpp"
#include "imaging/image.hpp"

namespace quillmere::face {

imaging::MarkChooser FacePlacer::study(const imaging::Image& fitted, Threads threads) {
  std::vector<FaceBox> faces;
  {
    const std::vector<std::uint8_t> grey = imaging::to_luma8(fitted);
    const GreyImage image{grey, static_cast<int>(fitted.width()), static_cast<int>(fitted.height())};
    faces = detect_faces(detector_, image, threads);
  }
  // The search's grey copy and candidates are freed by now, but the allocator keeps freed memory
  // resident until asked to hand it back. Handed back here, what the search held while it ran
  // (memory().studying) is not still held beside the photo's RGBA copy, the mark and the JPEG.
  release_freed_memory();
  if (faces.empty()) return {};  // nothing to avoid: placed like `random`
  return [faces = std::move(faces)](const imaging::PlacementRequest& request) {
    imaging::ThreadRandom random;
    return choose_free_position(faces, request, random);
  };
}

imaging::PlacerMemory FacePlacer::memory(std::uint32_t width, std::uint32_t height) const noexcept {
  const SearchMemory search = detector_.memory(width, height);
  const std::uint64_t grey = std::uint64_t{width} * height;
  return {search.running + grey, search.kept};
}

std::unique_ptr<imaging::AutoPlacer> make_face_placer() {
  return std::make_unique<FacePlacer>(build_face_detector());
}

}  // namespace quillmere::face
