// Runs the detector on every reference fixture and compares its output with the reference lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <embedded/face_model.hpp>

#include "core/worker_pool.hpp"
#include "face/face_model.hpp"
#include "face/face_service.hpp"
#include "face/lab_scan.hpp"
#include "face/mlp_stage.hpp"
#include "face/pgm.hpp"
#include "fixtures.hpp"

namespace quillmere::face {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  std::error_code error;  // a missing folder gives no names, reported by FixturesArePresent
  for (fs::directory_iterator it(QUILLMERE_FACE_FIXTURES, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".json") names.push_back(it->path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

nlohmann::json load_reference(const std::string& name) {
  std::ifstream in(fs::path(QUILLMERE_FACE_FIXTURES) / (name + ".json"));
  return nlohmann::json::parse(in);
}

GreyPicture load_picture(const std::string& name) {
  auto picture = read_pgm((fs::path(QUILLMERE_FACE_FIXTURES) / (name + ".pgm")).string());
  EXPECT_TRUE(picture.has_value()) << picture.error();
  return picture ? std::move(*picture) : GreyPicture{};
}

void expect_same(const std::vector<Detection>& actual, const nlohmann::json& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const auto& e = expected[i];
    EXPECT_EQ(actual[i].x, e["x"].get<int>()) << what << " #" << i;
    EXPECT_EQ(actual[i].y, e["y"].get<int>()) << what << " #" << i;
    EXPECT_EQ(actual[i].width, e["width"].get<int>()) << what << " #" << i;
    EXPECT_EQ(actual[i].height, e["height"].get<int>()) << what << " #" << i;
    EXPECT_NEAR(actual[i].score, e["score"].get<double>(), 1e-5) << what << " #" << i;
  }
}

class FixtureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureTest, MatchesReferenceLists) {
  const std::string name = GetParam();
  const nlohmann::json reference = load_reference(name);
  const GreyPicture picture = load_picture(name);
  ASSERT_EQ(picture.width, reference["width"].get<int>());
  ASSERT_EQ(picture.height, reference["height"].get<int>());
  const GreyImage image{picture.pixels, picture.width, picture.height};

  FaceDetector defaults = build_face_detector();
  expect_same(defaults.detect(image), reference["detections"], name + " detections");

  DetectorSettings all;
  all.threshold = 0.0F;
  FaceDetector candidates = build_face_detector(all);
  expect_same(candidates.detect(image), reference["all_final_candidates"], name + " all final candidates");

  DetectorSettings larger;
  larger.min_face = 40;
  FaceDetector min_face_40 = build_face_detector(larger);
  expect_same(min_face_40.detect(image), reference["detections_min_face_40"], name + " min face 40");
}

// Spreading the work over threads, started per call or lent by a pool, must not change a
// single bit of the output.
TEST_P(FixtureTest, ThreadCountDoesNotChangeResults) {
  const std::string name = GetParam();
  const GreyPicture picture = load_picture(name);
  const GreyImage image{picture.pixels, picture.width, picture.height};
  DetectorSettings all;
  all.threshold = 0.0F;
  FaceDetector single = build_face_detector(all, 1);
  FaceDetector several = build_face_detector(all, 5);
  WorkerPool pool(3);
  const auto a = single.detect(image);
  for (const auto& b : {several.detect(image), single.detect(image, Threads{0, &pool})}) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].x, b[i].x);
      EXPECT_EQ(a[i].y, b[i].y);
      EXPECT_EQ(a[i].width, b[i].width);
      EXPECT_EQ(a[i].score, b[i].score);
    }
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FixtureTest);
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTest, ::testing::ValuesIn(fixture_names()),
                         [](const auto& param_info) { return param_info.param; });

std::string describe(const Candidate& c) {
  return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.width) + ", " +
         std::to_string(c.height) + ", " + std::to_string(c.score) + ")";
}

// Success when both scans gave the same candidates, bit for bit and in the same order; else the
// first difference.
::testing::AssertionResult same_candidates(const std::vector<CandidateList>& actual,
                                           const std::vector<CandidateList>& expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << actual.size() << " lists, expected " << expected.size();
  }
  for (std::size_t b = 0; b < expected.size(); ++b) {
    const CandidateList& as = actual[b];
    const CandidateList& es = expected[b];
    for (std::size_t i = 0; i < std::min(as.size(), es.size()); ++i) {
      if (std::tie(as[i].x, as[i].y, as[i].width, as[i].height, as[i].score) !=
          std::tie(es[i].x, es[i].y, es[i].width, es[i].height, es[i].score)) {
        return ::testing::AssertionFailure() << "branch " << b << " #" << i << ": " << describe(as[i])
                                             << ", expected " << describe(es[i]);
      }
    }
    if (as.size() != es.size()) {
      return ::testing::AssertionFailure() << "branch " << b << ": " << as.size() << " candidates, expected "
                                           << es.size();
    }
  }
  return ::testing::AssertionSuccess();
}

// The face of a fixture with a little margin, so candidates crowd across the band edges.
GreyView face_of(const GreyPicture& picture) {
  // The face found at (156, 109), 217 pixels wide, and 20 pixels around it.
  constexpr int kLeft = 136;
  constexpr int kTop = 89;
  constexpr int kSide = 257;
  const auto stride = static_cast<std::size_t>(picture.width);
  return GreyView{picture.pixels.data() + kTop * stride + kLeft, kSide, kSide, stride};
}

// A level scanned band by band yields exactly the candidates of the level scanned whole. The
// picture is a fixture's face with a little margin, so candidates crowd across the band edges;
// bands of one window row, bands of a few and a step that does not divide them leave every kind
// of overlap. Scale 1 scans the picture's own rows rather than a resampled copy.
TEST(LabScanner, BandedScanFindsWhatTheWholeLevelFinds) {
  QUILLMERE_REQUIRE_FACE_FIXTURES();
  const GreyPicture picture = load_picture("grace_hopper");
  ASSERT_EQ(picture.width, 512);
  constexpr int kSide = 257;
  const GreyView face = face_of(picture);
  const auto model = parse_face_model(embedded::face_model());
  ASSERT_TRUE(model.has_value()) << model.error();
  struct Case {
    const char* name;
    float max_scale;
    int step_y;
    std::size_t band_pixels;
  };
  const Case cases[] = {
      {"smallest face 20, one window row a band", 2.0F, 4, 1},
      {"smallest face 20, bands of 64 rows at the first level", 2.0F, 4, 64 * 2 * kSide},
      {"smallest face 40, step 3, bands of 50 rows at the first level", 1.0F, 3, 50 * kSide},
  };
  for (const Case& c : cases) {
    ScanSettings whole;
    whole.max_scale = c.max_scale;
    whole.step_y = c.step_y;
    whole.band_pixels = SIZE_MAX;
    ScanSettings banded = whole;
    banded.band_pixels = c.band_pixels;
    LabScanner scanner;
    const auto expected = scanner.scan(face, model->lab_branches, whole, Threads{3});
    const auto actual = scanner.scan(face, model->lab_branches, banded, Threads{3});
    EXPECT_TRUE(same_candidates(actual, expected)) << c.name;
    std::size_t found = 0;
    for (const CandidateList& list : expected) found += list.size();
    EXPECT_GT(found, 0U) << c.name;
  }
}

// However many threads are offered, no more code a level than the coding rows' budget has
// room for at the widest level, and they code the same codes.
TEST(LabScanner, CodesOnNoMoreThreadsThanTheRowBudgetHolds) {
  QUILLMERE_REQUIRE_FACE_FIXTURES();
  const GreyPicture picture = load_picture("grace_hopper");
  const GreyView face = face_of(picture);
  const auto model = parse_face_model(embedded::face_model());
  ASSERT_TRUE(model.has_value()) << model.error();
  ScanSettings three;
  three.band_pixels = 40 * 2 * 257;  // bands of one window row, so each level has many to share
  three.coding_bytes = 3 * coding_row_bytes(2 * 257);
  LabScanner single;
  LabScanner many;
  const auto expected = single.scan(face, model->lab_branches, three, Threads{1});
  const auto actual = many.scan(face, model->lab_branches, three, Threads{64});
  EXPECT_TRUE(same_candidates(actual, expected));
  EXPECT_EQ(single.most_coding_threads(), 1U);
  EXPECT_EQ(many.most_coding_threads(), 3U);
}

// The detector's cascade written out over whole lists: every level's windows gathered, each
// branch's leaders taken at once, then the MLP stages.
std::vector<Detection> whole_list_detection(const GreyPicture& picture, const DetectorSettings& settings) {
  const auto model = parse_face_model(embedded::face_model());
  const GreyView view{picture.pixels.data(), picture.width, picture.height, static_cast<std::size_t>(picture.width)};
  ScanSettings scan;
  scan.max_scale = 40.0F / static_cast<float>(settings.min_face);
  scan.factor = settings.factor;
  LabScanner scanner;
  const std::vector<CandidateList> lists = scanner.scan(view, model->lab_branches, scan, Threads{1});
  CandidateList boxes;
  for (int source : model->mlp_levels[0].sources) {
    const CandidateList leaders = overlap_leaders(lists[static_cast<std::size_t>(source)], 0.8F);
    boxes.insert(boxes.end(), leaders.begin(), leaders.end());
  }
  for (std::size_t level = 0; level < model->mlp_levels.size(); ++level) {
    const auto& stages = model->mlp_levels[level].stages;
    for (std::size_t s = 0; s < stages.size(); ++s) {
      boxes = run_mlp_stage(view, stages[s], boxes, Threads{1});
      if (s + 1 < stages.size()) {
        boxes = suppress_overlaps(std::move(boxes), 0.8F);
      } else if (level + 1 == model->mlp_levels.size()) {
        boxes = suppress_overlaps(std::move(boxes), 0.3F);
      }
    }
  }
  std::vector<Detection> detections;
  for (const Candidate& box : boxes) {
    if (box.score < static_cast<double>(settings.threshold)) break;
    detections.push_back(Detection{box.x, box.y, box.width, box.height, box.score});
  }
  return detections;
}

// A picture tiled edge to edge with a fixture's face shrunk to 27 pixels: many windows with
// exactly equal scores.
GreyPicture tiled_faces(const GreyPicture& source, int width, int height) {
  constexpr int kStep = 8;  // every 8th pixel of the 217-pixel face at (156, 109)
  constexpr int kTile = 217 / kStep;
  GreyPicture tiled{width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = 156 + (x % kTile) * kStep;
      const int sy = 109 + (y % kTile) * kStep;
      tiled.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          source.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(source.width) +
                        static_cast<std::size_t>(sx)];
    }
  }
  return tiled;
}

// Taking the leaders level by level, and the first stage on them, gives bit for bit what the
// whole lists give: on a photo, on a pyramid whose neighbouring levels can overlap (suppressed
// together) and on a picture crowded with faces, whose equal scores keep their list order.
TEST(FaceDetector, LevelByLevelMatchesWholeLists) {
  QUILLMERE_REQUIRE_FACE_FIXTURES();
  const GreyPicture photo = load_picture("grace_hopper");
  const GreyPicture crowd = tiled_faces(photo, 320, 240);
  DetectorSettings all;
  all.threshold = 0.0F;
  DetectorSettings close = all;
  close.factor = 0.95F;
  struct Case {
    const char* name;
    const GreyPicture* picture;
    DetectorSettings settings;
  };
  const Case cases[] = {{"photo", &photo, all}, {"photo, factor 0.95", &photo, close}, {"crowd", &crowd, all}};
  for (const Case& c : cases) {
    const std::vector<Detection> expected = whole_list_detection(*c.picture, c.settings);
    FaceDetector detector = build_face_detector(c.settings, 3);
    const std::vector<Detection> actual = detector.detect(GreyImage{c.picture->pixels, c.picture->width, c.picture->height});
    ASSERT_EQ(actual.size(), expected.size()) << c.name;
    EXPECT_GT(actual.size(), 0U) << c.name;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_EQ(std::tie(actual[i].x, actual[i].y, actual[i].width, actual[i].score),
                std::tie(expected[i].x, expected[i].y, expected[i].width, expected[i].score))
          << c.name << " #" << i;
    }
  }
}

// Runs the command-line tool and reads one detection per output line.
std::vector<Detection> run_tool(const std::string& arguments) {
  const std::string command = std::string(QUILLMERE_BUILD_DIR) + "/quillmere-face-detect " + arguments;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::vector<Detection> detections;
  if (!pipe) return detections;
  std::string output;
  char chunk[4096];
  for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) output.append(chunk, got);
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    const auto line = nlohmann::json::parse(output.substr(start, end - start));
    EXPECT_EQ(line.size(), 5U);
    detections.push_back(Detection{line["x"].get<std::int32_t>(), line["y"].get<std::int32_t>(),
                                   line["width"].get<std::int32_t>(), line["height"].get<std::int32_t>(),
                                   line["score"].get<double>()});
  }
  return detections;
}

// The tool takes the exact grey PGM or decodes an image like the photo pipeline (a PNG decodes
// losslessly to the same grey pixels as the fixture's PGM).
TEST(FaceDetectTool, PrintsTheReferenceLists) {
  QUILLMERE_REQUIRE_FACE_FIXTURES();
  const nlohmann::json reference = load_reference("astronaut");
  const std::string dir = QUILLMERE_FACE_FIXTURES;
  expect_same(run_tool(dir + "/astronaut.pgm --threshold 0"), reference["all_final_candidates"], "tool, threshold 0");
  expect_same(run_tool(dir + "/astronaut.pgm --min-face 40"), reference["detections_min_face_40"], "tool, min face 40");
  expect_same(run_tool(dir + "/astronaut.png"), reference["detections"], "tool, decoded PNG");
}

TEST(FaceDetector, FixturesArePresent) {
  QUILLMERE_REQUIRE_FACE_FIXTURES();
  EXPECT_GE(fixture_names().size(), 6U);
}

// The detector is moved between jobs on different threads and keeps working.
TEST(FaceDetector, MovesBetweenThreads) {
  QUILLMERE_REQUIRE_FACE_FIXTURES();
  const GreyPicture picture = load_picture("grace_hopper");
  const GreyImage image{picture.pixels, picture.width, picture.height};
  FaceDetector detector = build_face_detector();
  std::vector<Detection> first;
  std::vector<Detection> second;
  std::thread job([&detector, &first, image] {
    FaceDetector held = std::move(detector);
    first = held.detect(image);
    detector = std::move(held);
  });
  job.join();
  std::thread next([held = std::move(detector), &second, image]() mutable { second = held.detect(image); });
  next.join();
  ASSERT_EQ(first.size(), 1U);
  ASSERT_EQ(second.size(), 1U);
  EXPECT_EQ(first[0].x, second[0].x);
  EXPECT_EQ(first[0].score, second[0].score);
}

TEST(FaceDetector, EmptyOrTinyImagesGiveNothing) {
  FaceDetector detector = build_face_detector();
  const std::vector<std::uint8_t> pixels(19 * 300, 128);
  EXPECT_TRUE(detector.detect(GreyImage{pixels, 0, 0}).empty());
  EXPECT_TRUE(detector.detect(GreyImage{pixels, 19, 300}).empty());     // smaller side below 20
  EXPECT_TRUE(detector.detect(GreyImage{pixels, 300, 300}).empty());    // buffer too small
}

}  // namespace
}  // namespace quillmere::face
