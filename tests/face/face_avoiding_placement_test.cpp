// Confidence filter and the random search for a mark position away from faces.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "face/face_placer.hpp"
#include "face/face_service.hpp"
#include "face/pgm.hpp"
#include "face/face_avoiding_placement.hpp"
#include "fixtures.hpp"

namespace quillmere::face {
namespace {

// Returns scripted values (the low end once the script runs out) and records every range asked.
class ScriptedRandom final : public imaging::RandomSource {
 public:
  explicit ScriptedRandom(std::deque<std::int64_t> script = {}) : script_(std::move(script)) {}

  std::int64_t uniform(std::int64_t low, std::int64_t high) override {
    ranges.emplace_back(low, high);
    if (script_.empty()) return low;
    const std::int64_t value = script_.front();
    script_.pop_front();
    EXPECT_GE(value, low);
    EXPECT_LE(value, high);
    return value;
  }

  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;

 private:
  std::deque<std::int64_t> script_;
};

using Range = std::pair<std::int64_t, std::int64_t>;

TEST(KeepConfidentFaces, KeepsScoresFromFiveInOrder) {
  const std::vector<Detection> detections = {
      {10, 20, 30, 30, 4.9},
      {-5, 7, 40, 40, 5.0},
      {1, 2, 3, 3, std::numeric_limits<double>::quiet_NaN()},
      {100, 50, 60, 60, 12.5},
  };
  const auto faces = keep_confident_faces(detections);
  ASSERT_EQ(faces.size(), 2U);
  EXPECT_EQ(faces[0].x, -5);
  EXPECT_EQ(faces[0].width, 40);
  EXPECT_EQ(faces[1].x, 100);
}

// The ranges for x and y: [m, max(m, side - mark - m)], collapsing to m when the mark does not fit.
TEST(ChooseFreePosition, DrawsOnceWithinTheMarginsWithoutFaces) {
  struct Case {
    const char* what;
    std::uint32_t w, h;
    std::int64_t mw, mh, m;
    Range x, y;
  };
  const Case cases[] = {
      {"margin 0", 800, 600, 200, 100, 0, {0, 600}, {0, 500}},
      {"margin 41", 2048, 1365, 400, 100, 41, {41, 1607}, {41, 1224}},
      {"mark as wide as the photo", 800, 600, 800, 100, 10, {10, 10}, {10, 490}},
      {"margin too large", 800, 600, 100, 100, 400, {400, 400}, {400, 400}},
      {"mark larger than the photo", 100, 100, 300, 300, 0, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    ScriptedRandom random;
    const imaging::MarkPoint at = choose_free_position({}, {c.w, c.h, c.mw, c.mh, c.m}, random);
    ASSERT_EQ(random.ranges.size(), 2U) << c.what;
    EXPECT_EQ(random.ranges[0], c.x) << c.what;
    EXPECT_EQ(random.ranges[1], c.y) << c.what;
    EXPECT_EQ(at.x, c.x.first) << c.what;
    EXPECT_EQ(at.y, c.y.first) << c.what;
  }
}

TEST(ChooseFreePosition, StopsAtTheFirstCandidateTouchingNoFace) {
  const std::vector<FaceBox> faces = {{100, 100, 100, 100}};
  // Candidate 1 overlaps the face; candidate 2 (x = 200) touches its right edge only.
  ScriptedRandom random({150, 150, 200, 150, 0, 0});
  const imaging::MarkPoint at = choose_free_position(faces, {1000, 1000, 50, 50, 0}, random);
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y, 150);
  EXPECT_EQ(random.ranges.size(), 4U);
}

// A face over the whole free area: all 60 candidates are scored, the least overlap wins and,
// among equal overlaps, the earliest.
TEST(ChooseFreePosition, PicksTheEarliestLeastOverlapAfterSixtyCandidates) {
  const std::vector<FaceBox> faces = {{0, 0, 60, 100}, {60, 0, 40, 100}};  // together the whole photo
  std::deque<std::int64_t> script;
  for (int i = 0; i < 60; ++i) {
    script.push_back(10 + i);
    script.push_back(20);
  }
  ScriptedRandom random(script);
  // Mark 10x10 on 100x100 with margin 0: every place overlaps exactly 100 pixels of face, so all
  // scores tie and the first candidate wins.
  const imaging::MarkPoint tie = choose_free_position(faces, {100, 100, 10, 10, 0}, random);
  EXPECT_EQ(random.ranges.size(), 120U);
  EXPECT_EQ(tie.x, 10);
  EXPECT_EQ(tie.y, 20);
}

// Only a strictly smaller overlap replaces the best; a face reaching outside the photo (negative
// corner) is scored as it comes.
TEST(ChooseFreePosition, StrictlySmallerOverlapReplacesTheBest) {
  const std::vector<FaceBox> faces = {{-50, -50, 150, 150}};  // covers [-50, 100) on both axes
  std::deque<std::int64_t> script;
  for (int i = 0; i < 60; ++i) {
    // The mark is 20x20 on a 110x110 photo; at x = 90 only 10 columns overlap the face.
    const bool edge = i == 12 || i == 40;
    script.push_back(edge ? 90 : 30);
    script.push_back(edge ? 5 + i : 30);
  }
  ScriptedRandom random(script);
  const imaging::MarkPoint at = choose_free_position(faces, {110, 110, 20, 20, 0}, random);
  EXPECT_EQ(random.ranges.size(), 120U);
  EXPECT_EQ(at.x, 90);
  EXPECT_EQ(at.y, 17);  // the earlier of the two equal best candidates
}

// With the real generator and the real detector, an auto-placed mark never covers the face.
TEST(ChooseFreePosition, NeverCoversTheDetectedFaceOfAFixturePhoto) {
  QUILLMERE_REQUIRE_FACE_FIXTURES();
  auto picture = read_pgm((std::filesystem::path(QUILLMERE_FACE_FIXTURES) / "grace_hopper.pgm").string());
  ASSERT_TRUE(picture.has_value()) << picture.error();
  FaceDetector detector = build_face_detector();
  const auto faces = detect_faces(detector, GreyImage{picture->pixels, picture->width, picture->height}, Threads{});
  ASSERT_EQ(faces.size(), 1U);
  const FaceBox& face = faces[0];
  const auto w = static_cast<std::uint32_t>(picture->width);
  const auto h = static_cast<std::uint32_t>(picture->height);
  const std::int64_t mw = 160;
  const std::int64_t mh = 48;
  const std::int64_t m = 15;
  imaging::ThreadRandom random;
  for (int run = 0; run < 2000; ++run) {
    const imaging::MarkPoint at = choose_free_position(faces, {w, h, mw, mh, m}, random);
    const bool apart = at.x + mw <= face.x || face.x + face.width <= at.x || at.y + mh <= face.y ||
                       face.y + face.height <= at.y;
    ASSERT_TRUE(apart) << "run " << run << " at (" << at.x << ", " << at.y << ")";
    ASSERT_GE(at.x, m);
    ASSERT_LE(at.x, std::int64_t{w} - mw - m);
  }
}

}  // namespace
}  // namespace quillmere::face
