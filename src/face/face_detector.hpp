#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/parallel_for.hpp"

namespace quillmere::face {

// Detector settings; the defaults are the ones the application uses.
struct DetectorSettings {
  int min_face = 20;         // at least 20; the pyramid starts at scale 40 / min_face
  int max_face = 0;          // 0: no limit
  float factor = 0.8F;       // pyramid scale ratio, 0.01 to 0.99
  int step_x = 4;            // window step in pyramid pixels, positive
  int step_y = 4;
  float threshold = 3.85F;   // final score cut, at least 0
};

// One detected face in pixels of the image given to the detector; width == height.
struct Detection {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  double score = 0.0;
};

// An 8-bit grey image, rows stored contiguously (width bytes per row).
struct GreyImage {
  std::span<const std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

// What a search holds besides the grey image it is given: at most `running` bytes while it runs,
// of which `kept` stay held once it has ended.
struct SearchMemory {
  std::uint64_t running = 0;
  std::uint64_t kept = 0;
};

struct FaceModel;
class DetectorState;

// The frontal face detector: a LAB boosted cascade over an image pyramid followed by gradient
// feature MLPs. It keeps working buffers, so one detector must not be used by
// two threads at once; it can be moved between threads.
class FaceDetector {
 public:
  // Parses `model_bytes`; `threads` counts the calling thread (0: one per CPU the process may use).
  static std::expected<FaceDetector, std::string> create(std::span<const std::uint8_t> model_bytes,
                                                         DetectorSettings settings = {}, std::size_t threads = 0);

  FaceDetector(FaceDetector&&) noexcept;
  FaceDetector& operator=(FaceDetector&&) noexcept;
  ~FaceDetector();

  // Detections in output order: the final overlap groups by descending own score, cut at the
  // first one whose summed score is below the threshold. An empty or mis-sized image gives none.
  // Runs on the detector's own thread count, or on `threads` when given (same result).
  std::vector<Detection> detect(const GreyImage& image);
  std::vector<Detection> detect(const GreyImage& image, Threads threads);

  // What a search on an image of `width` x `height` holds, on any thread count.
  [[nodiscard]] SearchMemory memory(std::uint64_t width, std::uint64_t height) const noexcept;

  [[nodiscard]] const DetectorSettings& settings() const noexcept { return settings_; }
  [[nodiscard]] std::size_t threads() const noexcept;

 private:
  FaceDetector(std::shared_ptr<const FaceModel> model, DetectorSettings settings, std::size_t threads);

  std::shared_ptr<const FaceModel> model_;
  DetectorSettings settings_;
  std::unique_ptr<DetectorState> state_;
};

}  // namespace quillmere::face
