/*
 * Turns the model file's bytes into a FaceModel, or into an error message naming what was being
 * read and at which byte. A ModelReader walks the bytes once, front to back, and the stage readers
 * below take their counts, positions and float arrays from it in file order, so each read starts
 * where the previous one stopped. parse_face_model drives them level by level: level 0 holds LAB
 * branches of one stage each, and every later level holds one branch of MLP stages plus the source
 * indices that feed it. The model is refused unless every byte is consumed.
 */
#include "face/face_model.hpp"

#include <bit>
#include <cstring>
#include <sstream>

#include "face/surf_features.hpp"

namespace quillmere::face {
namespace {

constexpr std::int32_t kLabTypeId = 0;
constexpr std::int32_t kMlpTypeId = 1;
constexpr std::int32_t kLabBinCount = 255;  // the file stores the last bin index
constexpr std::int32_t kMaxLabOffset = 31;
// Largest value ModelReader::count accepts, bounding every count before it sizes a loop or a read.
constexpr std::int32_t kSanityLimit = 1 << 24;

// Reads little-endian 32-bit values front to back, remembering the first failure.
// Joins the pieces of an error message.
template <typename... Parts>
std::string message(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

// Cursor over the model bytes: each read takes the next 4-byte little-endian word and advances by
// 4. A read that would pass the end returns a truncation message with the current byte offset and
// leaves the offset where it was.
class ModelReader {
 public:
  explicit ModelReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::expected<std::int32_t, std::string> i32(std::string_view what) {
    auto raw = word(what);
    if (!raw) return std::unexpected(raw.error());
    return std::bit_cast<std::int32_t>(*raw);
  }

  std::expected<float, std::string> f32(std::string_view what) {
    auto raw = word(what);
    if (!raw) return std::unexpected(raw.error());
    return std::bit_cast<float>(*raw);
  }

  std::expected<void, std::string> floats(std::size_t count, std::vector<float>& out, std::string_view what) {
    // Compares the whole words left with count, rather than 4 * count with the bytes left, so a
    // huge count cannot overflow the product; e.g. 10 bytes left and count 3 gives 2 < 3 and an
    // error before anything is resized.
    if ((bytes_.size() - offset_) / 4 < count) return std::unexpected(truncated(what));
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = std::bit_cast<float>(load(offset_ + 4 * i));
    }
    offset_ += 4 * count;
    return {};
  }

  std::expected<std::int32_t, std::string> count(std::string_view what) {
    auto value = i32(what);
    // A truncation error passes through unchanged.
    if (!value) return value;
    if (*value <= 0 || *value > kSanityLimit) {
      // offset_ - 4 is where the rejected word began, since i32 has already moved past it.
      return std::unexpected(message(what, " must be positive, got ", *value, " at byte ", offset_ - 4));
    }
    return value;
  }

  [[nodiscard]] std::size_t offset() const noexcept { return offset_; }
  [[nodiscard]] bool at_end() const noexcept { return offset_ == bytes_.size(); }

 private:
  std::uint32_t load(std::size_t at) const noexcept {
    // Assembles the word byte by byte, so the file reads the same on any host byte order.
    return static_cast<std::uint32_t>(bytes_[at]) | (static_cast<std::uint32_t>(bytes_[at + 1]) << 8U) |
           (static_cast<std::uint32_t>(bytes_[at + 2]) << 16U) | (static_cast<std::uint32_t>(bytes_[at + 3]) << 24U);
  }

  std::expected<std::uint32_t, std::string> word(std::string_view what) {
    if (bytes_.size() - offset_ < 4) return std::unexpected(truncated(what));
    std::uint32_t value = load(offset_);
    offset_ += 4;
    return value;
  }

  std::string truncated(std::string_view what) const {
    return message("model truncated while reading ", what, " at byte ", offset_);
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

// Evaluates expr once; on error returns that error from the enclosing function, otherwise binds
// var to the value. It declares var##_result, so each var name can be used only once per scope.
#define QM_TRY(var, expr)                            \
  auto var##_result = (expr);                        \
  if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
  auto var = *var##_result

std::expected<LabStage, std::string> read_lab_stage(ModelReader& in) {
  QM_TRY(num_base, in.count("weak classifier count"));
  QM_TRY(num_bin, in.count("bin count"));
  // Only the 256-bin layout is read, matching LabStage::kBins floats per table.
  if (num_bin != kLabBinCount) return std::unexpected(message("unsupported LAB bin count ", num_bin));
  // The scanner checks its running sum after each full group, so e.g. 30 weak classifiers make 3
  // groups and 35 are refused.
  if (num_base % LabStage::kGroupSize != 0) {
    return std::unexpected(message("weak classifier count ", num_base, " is not a multiple of ", LabStage::kGroupSize));
  }
  const auto n = static_cast<std::size_t>(num_base);
  LabStage stage;
  stage.offset_x.resize(n);
  stage.offset_y.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    QM_TRY(x, in.i32("LAB position"));
    QM_TRY(y, in.i32("LAB position"));
    // Both coordinates must lie in 0..31 so they fit the bytes the stage stores them in.
    if (x < 0 || x > kMaxLabOffset || y < 0 || y > kMaxLabOffset) {
      return std::unexpected(message("LAB position (", x, ", ", y, ") outside the window"));
    }
    stage.offset_x[k] = static_cast<std::uint8_t>(x);
    stage.offset_y[k] = static_cast<std::uint8_t>(y);
  }
  std::vector<float> thresholds;
  if (auto ok = in.floats(n, thresholds, "LAB thresholds"); !ok) return std::unexpected(ok.error());
  // Only each group's last threshold is kept: with 30 classifiers, k = 9, 19 and 29. The others
  // are read only to move past them.
  for (std::size_t k = LabStage::kGroupSize - 1; k < n; k += LabStage::kGroupSize) {
    stage.group_thresholds.push_back(thresholds[k]);
  }
  // One 256-float table per weak classifier, stored back to back.
  if (auto ok = in.floats(n * LabStage::kBins, stage.tables, "LAB tables"); !ok) return std::unexpected(ok.error());
  return stage;
}

std::expected<MlpStage, std::string> read_mlp_stage(ModelReader& in) {
  QM_TRY(num_layers, in.count("MLP layer count"));
  // The layer count includes the input, so 2 layers means one weighted layer; the loop below
  // builds num_layers - 1 of them.
  if (num_layers < 2) return std::unexpected(message("MLP needs at least 2 layers, got ", num_layers));
  QM_TRY(num_features, in.count("MLP feature count"));
  MlpStage stage;
  for (std::int32_t i = 0; i < num_features; ++i) {
    QM_TRY(id, in.i32("feature id"));
    // Ids are 1-based, so 1 to kFeaturePoolSize inclusive.
    if (id < 1 || id > static_cast<std::int32_t>(kFeaturePoolSize)) {
      return std::unexpected(message("feature id ", id, " outside the pool"));
    }
    stage.feature_ids.push_back(id);
  }
  QM_TRY(threshold, in.f32("MLP threshold"));
  stage.threshold = threshold;
  QM_TRY(input_dim, in.count("MLP input size"));
  // The input vector is the listed features' descriptors concatenated, kFeatureLength values each.
  if (static_cast<std::size_t>(input_dim) != kFeatureLength * static_cast<std::size_t>(num_features)) {
    return std::unexpected(message("MLP input size ", input_dim, " does not match ", num_features, " features"));
  }
  auto inputs = static_cast<std::size_t>(input_dim);
  // Each layer's input size is the previous layer's output size, starting from input_dim; its
  // weights are input_dim * output_dim floats, then output_dim biases.
  for (std::int32_t l = 1; l < num_layers; ++l) {
    QM_TRY(output_dim, in.count("MLP layer size"));
    MlpLayer layer;
    layer.input_dim = inputs;
    layer.output_dim = static_cast<std::size_t>(output_dim);
    if (auto ok = in.floats(layer.input_dim * layer.output_dim, layer.weights, "MLP weights"); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = in.floats(layer.output_dim, layer.bias, "MLP bias"); !ok) return std::unexpected(ok.error());
    inputs = layer.output_dim;
    stage.layers.push_back(std::move(layer));
  }
  // The final layer must give at least four outputs.
  if (inputs < 4) return std::unexpected(message("MLP output size ", inputs, " is below 4"));
  return stage;
}

// Level 0 has no previous level, so its branches must store -1 as the count; a later branch needs
// at least one index, each below the previous level's branch count.
std::expected<std::vector<int>, std::string> read_sources(ModelReader& in, std::size_t previous_branches) {
  QM_TRY(num_sources, in.i32("source count"));
  std::vector<int> sources;
  if (previous_branches == 0) {
    if (num_sources != -1) return std::unexpected("first-level branch with sources");
    return sources;
  }
  if (num_sources <= 0) return std::unexpected("later-level branch without sources");
  for (std::int32_t i = 0; i < num_sources; ++i) {
    QM_TRY(source, in.i32("source index"));
    if (source < 0 || static_cast<std::size_t>(source) >= previous_branches) {
      return std::unexpected(message("source index ", source, " outside the previous level"));
    }
    sources.push_back(source);
  }
  return sources;
}

}  // namespace

std::expected<FaceModel, std::string> parse_face_model(std::span<const std::uint8_t> bytes) {
  ModelReader in(bytes);
  FaceModel model;
  QM_TRY(num_levels, in.count("level count"));
  if (num_levels < 2) return std::unexpected("model needs a sliding-window level and at least one MLP level");
  std::size_t previous_branches = 0;
  for (std::int32_t level = 0; level < num_levels; ++level) {
    QM_TRY(num_branches, in.count("branch count"));
    // Later levels may hold a single branch only.
    if (level > 0 && num_branches != 1) {
      return std::unexpected(message("level ", level, " has ", num_branches, " branches; only one is supported"));
    }
    for (std::int32_t branch = 0; branch < num_branches; ++branch) {
      QM_TRY(num_stages, in.count("stage count"));
      if (level == 0 && num_stages != 1) return std::unexpected("first-level branches must have one stage");
      if (level > 0 && num_stages == 0) return std::unexpected("later-level branch without stages");
      // Built for each branch but only kept for levels after 0; at level 0 the stage goes straight
      // into lab_branches.
      MlpLevel mlp_level;
      for (std::int32_t stage = 0; stage < num_stages; ++stage) {
        QM_TRY(type_id, in.i32("stage type"));
        if (level == 0) {
          if (type_id != kLabTypeId) return std::unexpected(message("unsupported first-level stage type ", type_id));
          QM_TRY(lab, read_lab_stage(in));
          model.lab_branches.push_back(std::move(lab));
        } else {
          if (type_id != kMlpTypeId) return std::unexpected(message("unsupported later-level stage type ", type_id));
          QM_TRY(mlp, read_mlp_stage(in));
          mlp_level.stages.push_back(std::move(mlp));
        }
      }
      // Read for every branch, so level-0 branches must also carry their -1 marker here.
      QM_TRY(sources, read_sources(in, previous_branches));
      if (level > 0) {
        mlp_level.sources = std::move(sources);
        model.mlp_levels.push_back(std::move(mlp_level));
      }
    }
    // The next level's source indices are checked against this count.
    previous_branches = static_cast<std::size_t>(num_branches);
  }
  // Bytes left over mean the file does not match this layout.
  if (!in.at_end()) return std::unexpected(message("trailing bytes after byte ", in.offset()));
  return model;
}

#undef QM_TRY

}  // namespace quillmere::face
