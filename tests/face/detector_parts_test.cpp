// Model parsing, the resampler's wrap-around and the feature pool.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <embedded/face_model.hpp>
#include <vector>

#include "face/bilinear.hpp"
#include "face/face_model.hpp"
#include "face/surf_features.hpp"

namespace quillmere::face {
namespace {

// The model is copied into a vector that can be changed, so each damage case starts from an intact
// file.
std::vector<std::uint8_t> model_bytes() {
  const auto bytes = embedded::face_model();
  return {bytes.begin(), bytes.end()};
}

void put_i32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);  // x86-64: little-endian like the file
}

TEST(FaceModel, ParsesTheEmbeddedModel) {
  const auto model = parse_face_model(embedded::face_model());
  ASSERT_TRUE(model.has_value()) << model.error();
  // Each branch has 150 weak classifiers in 15 groups, which is 10 per group; the damage case
  // writing 155 breaks that multiple.
  ASSERT_EQ(model->lab_branches.size(), 3U);
  for (const LabStage& lab : model->lab_branches) {
    EXPECT_EQ(lab.size(), 150U);
    EXPECT_EQ(lab.group_thresholds.size(), 15U);
  }
  EXPECT_EQ(model->lab_branches[0].offset_x[1], 20);
  EXPECT_EQ(model->lab_branches[0].offset_y[1], 17);
  EXPECT_NEAR(model->lab_branches[0].tables[0], -0.48401657, 1e-7);
  ASSERT_EQ(model->mlp_levels.size(), 2U);
  // The first MLP level takes its candidates from all three LAB branches.
  EXPECT_EQ(model->mlp_levels[0].sources, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(model->mlp_levels[0].stages.size(), 2U);
  EXPECT_EQ(model->mlp_levels[0].stages[0].feature_ids, (std::vector<int>{1, 42, 44, 51}));
  ASSERT_EQ(model->mlp_levels[1].stages.size(), 1U);
  const MlpStage& last = model->mlp_levels[1].stages[0];
  ASSERT_EQ(last.layers.size(), 4U);
  EXPECT_EQ(last.layers[0].input_dim, 512U);
  EXPECT_EQ(last.layers[3].output_dim, 4U);
}

TEST(FaceModel, RejectsDamagedFiles) {
  struct Damage {
    const char* what;
    std::size_t offset;  // where an i32 is overwritten; 0 for none
    std::int32_t value;
    int size_change;     // bytes appended (positive) or cut (negative)
  };
  // Size cases leave offset and value at zero; the negative level count writes -3 at offset 0.
  const Damage cases[] = {
      {"truncated", 0, 0, -4},
      {"trailing bytes", 0, 0, 4},
      {"unknown stage type", 12, 7, 0},
      {"weak classifier count not a multiple of 10", 16, 155, 0},
      {"bin count", 20, 254, 0},
      {"LAB position outside the window", 24, 32, 0},
      {"MLP stage at level 0", 12, 1, 0},
      {"feature id outside the pool", 466276 + 12, 57, 0},
      {"MLP input size", 466276 + 4 * 8, 100, 0},
      {"negative level count", 0, -3, 0},
  };
  for (const Damage& d : cases) {
    std::vector<std::uint8_t> bytes = model_bytes();
    if (d.size_change < 0) bytes.resize(bytes.size() - static_cast<std::size_t>(-d.size_change));
    // Appended bytes are zeros.
    if (d.size_change > 0) bytes.resize(bytes.size() + static_cast<std::size_t>(d.size_change), 0);
    // When offset and value are both zero, nothing is written, so size cases change only the
    // length; the -3 case still writes because its value is not zero.
    if (d.offset != 0 || d.value != 0) put_i32(bytes, d.offset, d.value);
    EXPECT_FALSE(parse_face_model(bytes).has_value()) << d.what;
  }
  // Empty input must be rejected as well.
  EXPECT_FALSE(parse_face_model({}).has_value());
}

// Enlarging extrapolates in the last column and keeps the low 8 bits of the result.
TEST(Bilinear, ExtrapolatedValuesWrapAround) {
  const std::uint8_t source[] = {0, 255, 0, 255};  // 2x2
  const GreyView view{source, 2, 2, 2};
  const BilinearAxis x_axis(2, 3);
  const BilinearAxis y_axis(2, 3);
  std::uint8_t target[9] = {};
  // The 2x2 source is enlarged into the 3x3 target.
  resample_rows(view, x_axis, y_axis, target, 3, 0, 3);
  // x = 2: fx = 4/3, clamped index 0, weight 4/3: 255 * 4/3 = 340 -> 340 mod 256 = 84.
  EXPECT_EQ(target[0], 0);
  // x = 1: fx = 2/3, so 255 * 2/3 = 170, with no wrap-around.
  EXPECT_EQ(target[1], 170);
  EXPECT_EQ(target[2], 84);
  // Both source rows are 0, 255, so every target row repeats row 0, and the last pixel equals
  // target[2].
  EXPECT_EQ(target[8], 84);
}

TEST(FeaturePool, FollowsTheGenerationRule) {
  const auto& pool = feature_pool();
  struct Entry {
    int id, x, y, w, h;
  };
  const Entry expected[] = {{1, 0, 0, 16, 16},  {20, 16, 16, 24, 24}, {28, 0, 0, 40, 40}, {34, 16, 0, 20, 40},
                            {40, 0, 16, 40, 20}, {46, 16, 0, 20, 30}, {54, 0, 16, 30, 20}, {56, 0, 16, 36, 24}};
  for (const Entry& e : expected) {
    // Feature ids start at 1, so id n is stored at index n - 1.
    const FeaturePatch& p = pool[static_cast<std::size_t>(e.id - 1)];
    // Comparing the four fields as one array reports the whole patch together with its id on a
    // mismatch.
    EXPECT_EQ((std::array{p.x, p.y, p.width, p.height}), (std::array{e.x, e.y, e.w, e.h})) << "id " << e.id;
  }
}

}  // namespace
}  // namespace quillmere::face
