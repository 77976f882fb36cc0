#include "face/face_detector.hpp"

#include <algorithm>

#include "face/face_model.hpp"
#include "face/lab_scan.hpp"
#include "face/level_leaders.hpp"
#include "face/mlp_stage.hpp"

namespace quillmere::face {
namespace {

constexpr float kStageOverlap = 0.8F;
constexpr float kFinalOverlap = 0.3F;
constexpr int kSmallestMinFace = 20;
// The candidates a search holds at once, for each image pixel: enough for a photo tiled edge
// to edge with faces of any size the search finds (about 2.3 at the densest measured).
constexpr double kCandidateBytes = 3.0;
// Leaders classified at once: enough to share out among threads, few enough to hold little.
constexpr std::size_t kLeaderChunk = 4096;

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

// True when no window of a level of `scale` overlaps one of the next level, of `next_scale`, by
// more than the stage overlap: the overlap ratio is at most the smaller area over the larger.
bool levels_apart(float scale, float next_scale) noexcept {
  const double side = window_side(scale);
  const double next_side = window_side(next_scale);
  const double smaller = std::min(side, next_side);
  const double larger = std::max(side, next_side);
  return smaller * smaller < larger * larger * static_cast<double>(kStageOverlap) * 0.999;
}

// The sliding-window level and the first MLP stage: each branch's windows suppressed at the
// stage overlap and the leaders run through the first stage of the first MLP level, level by
// level, so only one level's hits are held at once. Windows of two levels whose areas differ by
// more than the overlap ratio never overlap by more than it, which the default pyramid gives at
// every level; each level's leaders are then the whole list's leaders of that level, and
// ordering what the stage accepts by the leaders' own scores, then by level and place, restores
// the order of the whole list. Levels closer in size are suppressed together, as one batch.
// Returns the stage's output for the branches the first MLP level reads, in their order.
CandidateList first_stage_by_level(LabScanner& scanner, GreyView view, const FaceModel& model,
                                   const ScanSettings& scan, float factor, Threads threads) {
  const MlpLevel& first_level = model.mlp_levels.front();
  // A box the stage accepted (square, scored by the stage's f32 output) and the f32 LAB score
  // of the leader it came from, packed.
  struct Accepted {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t side = 0;
    float score = 0.0F;
    float leader_score = 0.0F;
  };
  std::vector<std::vector<Accepted>> accepted(model.lab_branches.size());
  const auto classify = [&](std::size_t branch, const CandidateList& leaders) {
    const auto results = classify_boxes(view, first_level.stages.front(), leaders, threads);
    for (std::size_t i = 0; i < leaders.size(); ++i) {
      if (!results[i]) continue;
      const Candidate& box = *results[i];
      accepted[branch].push_back(Accepted{box.x, box.y, box.width, static_cast<float>(box.score),
                                          static_cast<float>(leaders[i].score)});
    }
  };
  const auto uses = [&](std::size_t branch) {
    return std::find(first_level.sources.begin(), first_level.sources.end(), static_cast<int>(branch)) !=
           first_level.sources.end();
  };
  std::vector<CandidateList> batch(model.lab_branches.size());
  bool batching = false;
  const auto run_batch = [&] {
    for (std::size_t b = 0; b < batch.size(); ++b) {
      if (!batch[b].empty()) classify(b, overlap_leaders(std::move(batch[b]), kStageOverlap));
      batch[b] = {};
    }
    batching = false;
  };
  scanner.scan_levels(view, model.lab_branches, scan, threads, [&](const LevelGrid& grid, std::vector<HitList>& level) {
    const bool apart = levels_apart(grid.scale, grid.scale * factor);
    for (std::size_t b = 0; b < level.size(); ++b) {
      if (!uses(b)) continue;
      if (apart && !batching) {
        level_leaders(grid, level[b], kStageOverlap, kLeaderChunk,
                      [&](const CandidateList& leaders) { classify(b, leaders); });
      } else {
        for (const WindowHit& hit : level[b]) batch[b].push_back(grid.box(hit));
      }
    }
    batching = !apart || batching;
    if (apart && batching) run_batch();
  });
  run_batch();
  CandidateList boxes;
  for (int source : first_level.sources) {
    std::vector<Accepted>& part = accepted[static_cast<std::size_t>(source)];
    std::stable_sort(part.begin(), part.end(),
                     [](const Accepted& a, const Accepted& b) { return a.leader_score > b.leader_score; });
    for (const Accepted& a : part) boxes.push_back(Candidate{a.x, a.y, a.side, a.side, static_cast<double>(a.score)});
    part = {};
  }
  return boxes;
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

// The largest pyramid level is the image at 40 / min_face: its band, resampled and coded (a byte
// a pixel each), and the rows of as many coding threads as the coding budget has room for
// stay held, the band in the scanner for the next image and the rows with the threads'
// allocator. The candidates are held only while the search runs.
SearchMemory FaceDetector::memory(std::uint64_t width, std::uint64_t height) const noexcept {
  const float scale = static_cast<float>(kWindowSize) / static_cast<float>(settings_.min_face);
  const auto level_width = static_cast<double>(static_cast<float>(width) * scale);
  const auto level_height = static_cast<double>(static_cast<float>(height) * scale);
  const double band_rows = std::max(static_cast<double>(kBandPixels) / std::max(level_width, 1.0),
                                    static_cast<double>(kWindowSize));
  const double band = 2.0 * level_width * std::min(level_height, band_rows);
  const auto row_width = static_cast<std::size_t>(level_width);
  const double coding = static_cast<double>(coding_threads(row_width, kCodingBytes)) *
                        static_cast<double>(coding_row_bytes(row_width));
  const double candidates = kCandidateBytes * static_cast<double>(width) * static_cast<double>(height);
  const auto bytes = [](double value) {
    return value >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(value);
  };
  return SearchMemory{bytes(band + coding + candidates), bytes(band + coding)};
}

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
  CandidateList boxes = first_stage_by_level(state_->scanner, view, model, scan, settings_.factor, threads);
  for (std::size_t level = 0; level < model.mlp_levels.size(); ++level) {
    const MlpLevel& mlp_level = model.mlp_levels[level];
    const bool last_level = level + 1 == model.mlp_levels.size();
    for (std::size_t s = 0; s < mlp_level.stages.size(); ++s) {
      if (level != 0 || s != 0) boxes = run_mlp_stage(view, mlp_level.stages[s], boxes, threads);
      const bool last_stage = s + 1 == mlp_level.stages.size();
      if (!last_stage) {
        boxes = suppress_overlaps(std::move(boxes), kStageOverlap);
      } else if (last_level) {
        boxes = suppress_overlaps(std::move(boxes), kFinalOverlap);
      }
    }
  }

  const auto threshold = static_cast<double>(settings_.threshold);
  for (const Candidate& box : boxes) {
    if (box.score < threshold) break;
    detections.push_back(Detection{box.x, box.y, box.width, box.height, box.score});
  }
  return detections;
}

}  // namespace quillmere::face
