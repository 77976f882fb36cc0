#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quillmere::face {

// A boosted classifier over LAB codes: weak classifier k reads the code at window offset
// (x[k], y[k]) and looks it up in its 256-entry table. The sum is checked against a
// threshold after every group of kLabGroupSize weak classifiers.
struct LabStage {
  static constexpr int kGroupSize = 10;
  static constexpr int kBins = 256;

  std::vector<std::uint8_t> offset_x;
  std::vector<std::uint8_t> offset_y;
  std::vector<float> group_thresholds;  // one per group: the threshold of its last member
  std::vector<float> tables;            // weak classifier k at [k * kBins, (k + 1) * kBins)

  [[nodiscard]] std::size_t size() const noexcept { return offset_x.size(); }
};

// One fully connected layer: weights are output-major (row o holds the input weights of output o).
struct MlpLayer {
  std::size_t input_dim = 0;
  std::size_t output_dim = 0;
  std::vector<float> weights;
  std::vector<float> bias;
};

// A multilayer perceptron over normalised gradient features of a 40x40 window.
struct MlpStage {
  std::vector<int> feature_ids;  // 1-based indices into the feature pool
  float threshold = 0.5F;
  std::vector<MlpLayer> layers;  // hidden layers use ReLU, the last one the logistic sigmoid
};

// A later cascade level: one chain of MLP stages fed by the concatenated outputs of the listed
// branches of the previous level.
struct MlpLevel {
  std::vector<int> sources;
  std::vector<MlpStage> stages;
};

// The cascade: sliding-window LAB branches at level 0, then MLP levels refining the candidates.
struct FaceModel {
  std::vector<LabStage> lab_branches;
  std::vector<MlpLevel> mlp_levels;
};

// Parses the little-endian model file. The file must be consumed exactly; any structure this
// detector does not run (several branches in a later level, MLPs at level 0, ...) is refused.
std::expected<FaceModel, std::string> parse_face_model(std::span<const std::uint8_t> bytes);

}  // namespace quillmere::face
