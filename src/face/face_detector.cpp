#include "face/face_detector.hpp"

#include <algorithm>

#include "face/face_model.hpp"
#include "face/lab_scan.hpp"
#include "face/mlp_stage.hpp"

namespace quillmere::face {
namespace {

constexpr float kStageOverlap = 0.8F;
constexpr float kFinalOverlap = 0.3F;
constexpr int kSmallestMinFace = 20;

// Keeps each setting inside its accepted range; a value outside it leaves the default.
DetectorSettings accepted(const DetectorSettings& wanted) {
  DetectorSettings s;
  if (wanted.min_face >= kSmallestMinFace) s.min_face = wanted.min_face;
  if (wanted.max_face >= 0) s.max_face = wanted.max_face;
  if (wanted.factor >= 0.01F && wanted.factor <= 0.99F) s.factor = wanted.factor;
  if (wanted.step_x > 0) s.step_x = wanted.step_x;
  if (wanted.step_y > 0) s.step_y = wanted.step_y;
  if (wanted.threshold >= 0.0F) s.threshold = wanted.threshold;
  return s;
}

}  // namespace

class DetectorState {
 public:
  explicit DetectorState(std::size_t count) : threads{static_cast<unsigned>(count)} {}

  Threads threads;
  LabScanner scanner;
};

std::expected<FaceDetector, std::string> FaceDetector::create(std::span<const std::uint8_t> model_bytes,
                                                              DetectorSettings settings, std::size_t threads) {
  auto model = parse_face_model(model_bytes);
  if (!model) return std::unexpected(std::move(model.error()));
  if (threads == 0) threads = available_cpus();
  return FaceDetector(std::make_shared<const FaceModel>(std::move(*model)), accepted(settings), threads);
}

FaceDetector::FaceDetector(std::shared_ptr<const FaceModel> model, DetectorSettings settings, std::size_t threads)
    : model_(std::move(model)), settings_(settings), state_(std::make_unique<DetectorState>(threads)) {}

FaceDetector::FaceDetector(FaceDetector&&) noexcept = default;
FaceDetector& FaceDetector::operator=(FaceDetector&&) noexcept = default;
FaceDetector::~FaceDetector() = default;

std::size_t FaceDetector::threads() const noexcept { return state_->threads.count; }

std::vector<Detection> FaceDetector::detect(const GreyImage& image) { return detect(image, state_->threads); }

std::vector<Detection> FaceDetector::detect(const GreyImage& image, Threads threads) {
  std::vector<Detection> detections;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return detections;
  }
  const GreyView view{image.pixels.data(), image.width, image.height, static_cast<std::size_t>(image.width)};
  ScanSettings scan;
  scan.max_scale = static_cast<float>(kWindowSize) / static_cast<float>(settings_.min_face);
  scan.max_face = settings_.max_face;
  scan.factor = settings_.factor;
  scan.step_x = settings_.step_x;
  scan.step_y = settings_.step_y;

  const FaceModel& model = *model_;
  std::vector<CandidateList> outputs = state_->scanner.scan(view, model.lab_branches, scan, threads);
  for (CandidateList& list : outputs) list = suppress_overlaps(std::move(list), kStageOverlap);

  for (std::size_t level = 0; level < model.mlp_levels.size(); ++level) {
    const MlpLevel& mlp_level = model.mlp_levels[level];
    const bool last_level = level + 1 == model.mlp_levels.size();
    CandidateList boxes;
    for (int source : mlp_level.sources) {
      const CandidateList& part = outputs[static_cast<std::size_t>(source)];
      boxes.insert(boxes.end(), part.begin(), part.end());
    }
    for (std::size_t s = 0; s < mlp_level.stages.size(); ++s) {
      boxes = run_mlp_stage(view, mlp_level.stages[s], boxes, threads);
      const bool last_stage = s + 1 == mlp_level.stages.size();
      if (!last_stage) {
        boxes = suppress_overlaps(std::move(boxes), kStageOverlap);
      } else if (last_level) {
        boxes = suppress_overlaps(std::move(boxes), kFinalOverlap);
      }
    }
    outputs.assign(1, std::move(boxes));
  }

  const auto threshold = static_cast<double>(settings_.threshold);
  for (const Candidate& box : outputs.front()) {
    if (box.score < threshold) break;
    detections.push_back(Detection{box.x, box.y, box.width, box.height, box.score});
  }
  return detections;
}

}  // namespace quillmere::face
