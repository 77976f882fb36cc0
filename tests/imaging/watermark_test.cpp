/*
 * Tests watermark geometry (margins, mark box, logo size), apply_watermark's placement, clipping,
 * opacity and errors for logos and text, random and auto placement, and composite_over's blending.
 * Most cases draw an opaque white mark on a black photo. The bounding box of the non-black pixels
 * is then the footprint of what was drawn, and it is compared with positions worked out by hand.
 * FakePlacer stands in for AutoPlacer to check the calls apply_watermark makes to it for the Auto
 * position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "fixture_images.hpp"
#include "imaging/composite.hpp"
#include "imaging/font.hpp"
#include "imaging/text_layout.hpp"
#include "imaging/watermark.hpp"
#include "support/temp_dir.hpp"

namespace quillmere::imaging {
namespace {

using testing::TempDir;

// A half-open pixel rectangle: left and top are included, right and bottom are one past the last
// pixel.
struct Box {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;  // exclusive
  std::int64_t bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

// The bounding box of every pixel whose colour is not black.
Box painted(const Raster8& rgba) {
  // Starts inverted (min at the largest value, max at -1), so the first non-black pixel sets all
  // four edges.
  Box box{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), -1, -1};
  for (std::uint32_t y = 0; y < rgba.height(); ++y) {
    for (std::uint32_t x = 0; x < rgba.width(); ++x) {
      const std::uint8_t* p = rgba.pixel(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      box.left = std::min<std::int64_t>(box.left, x);
      box.top = std::min<std::int64_t>(box.top, y);
      box.right = std::max<std::int64_t>(box.right, x + 1);
      box.bottom = std::max<std::int64_t>(box.bottom, y + 1);
    }
  }
  // right still -1 means nothing was painted; the default all-zero Box is returned, which empty()
  // reports as true.
  if (box.right < 0) return {};
  return box;
}

// An opaque-black RGB photo of the given size, wrapped as an Image.
Image black(std::uint32_t width, std::uint32_t height) { return Image(testing::solid(width, height, {0, 0, 0})); }

// Builds a preset with only the fields these tests vary; opacity defaults to fully opaque.
WatermarkPreset preset_of(WatermarkContent content, WatermarkPosition position, float scale, float margin,
                          float opacity = 1.0F) {
  WatermarkPreset preset;
  preset.content = std::move(content);
  preset.position = position;
  preset.opacity = opacity;
  preset.scale = scale;
  preset.margin = margin;
  return preset;
}

WatermarkContent logo(const std::filesystem::path& path) { return {WatermarkContent::Kind::Logo, path.string()}; }
WatermarkContent text(std::string value) { return {WatermarkContent::Kind::Text, std::move(value)}; }

TEST(MarkGeometry, MarginBoxAndLogoSize) {
  // 0.03 x 1365 (the shorter side) = 40.95, rounded to 41. A fraction of 1.5 gives 1365 here, and
  // negative or NaN fractions give 0.
  EXPECT_EQ(margin_pixels(0.03F, 2048, 1365), 41);
  EXPECT_EQ(margin_pixels(1.5F, 2048, 1365), 1365);
  EXPECT_EQ(margin_pixels(-0.1F, 2048, 1365), 0);
  EXPECT_EQ(margin_pixels(std::nanf(""), 2048, 1365), 0);

  // Scale 0.2 of 4000x3000 gives an 800x600 box.
  const MarkBox box = mark_box(0.2F, 4000, 3000);
  EXPECT_FLOAT_EQ(box.width, 800.0F);
  EXPECT_FLOAT_EQ(box.height, 600.0F);
  // The logo keeps its aspect ratio and is scaled until one side meets the box. 100x50 grows 8
  // times to 800x400; 3000x3000 is limited by the 600 height.
  EXPECT_EQ(logo_size(100, 50, box), (Size{800, 400}));   // enlarged
  EXPECT_EQ(logo_size(3000, 3000, box), (Size{600, 600}));  // reduced
  // Scale 0 and NaN still give a 1x1 logo, never an empty one.
  const MarkBox tiny = mark_box(0.0F, 4000, 3000);
  EXPECT_FLOAT_EQ(tiny.width, 1.0F);
  EXPECT_EQ(logo_size(300, 200, tiny), (Size{1, 1}));
  EXPECT_EQ(logo_size(300, 200, mark_box(std::nanf(""), 10, 10)), (Size{1, 1}));
}

struct PositionCase {
  WatermarkPosition position;
  float margin;
  std::int64_t x;
  std::int64_t y;
};

// On 2048x1365 with a 400x100 mark: m = round(0.03 x 1365) = 41.
const PositionCase kPositions[] = {
    {WatermarkPosition::TopLeft, 0.03F, 41, 41},        {WatermarkPosition::TopRight, 0.03F, 1607, 41},
    {WatermarkPosition::BottomLeft, 0.03F, 41, 1224},   {WatermarkPosition::BottomRight, 0.03F, 1607, 1224},
    {WatermarkPosition::Center, 0.03F, 824, 632},       {WatermarkPosition::BottomRight, 0.0F, 1648, 1265},
    {WatermarkPosition::TopLeft, 0.0F, 0, 0},
};

TEST(Watermark, LogoLandsOnItsAnchorAtEveryFixedPosition) {
  TempDir dir;
  const auto path = dir.path() / "logo.png";
  testing::write_png(path, Image(testing::solid(400, 100, {255, 255, 255, 255})));
  const Image photo = black(2048, 1365);
  // Worked positions: TopRight x = 2048 - 400 - 41 = 1607, Bottom y = 1365 - 100 - 41 = 1224, and
  // Center (2048 - 400) / 2 = 824 with (1365 - 100) / 2 = 632.5, which becomes 632.
  for (const PositionCase& c : kPositions) {
    // scale 400/2048 gives a box of 400 x 266.6, so the logo keeps 400 x 100.
    const auto result = apply_watermark(photo, preset_of(logo(path), c.position, 0.1953125F, c.margin), nullptr);
    ASSERT_TRUE(result.has_value());
    const Box box = painted(*result);
    EXPECT_EQ(box.left, c.x) << static_cast<int>(c.position);
    EXPECT_EQ(box.top, c.y) << static_cast<int>(c.position);
    EXPECT_EQ(box.right - box.left, 400);
    EXPECT_EQ(box.bottom - box.top, 100);
  }
}

TEST(Watermark, TextIsSizedAndAnchoredByItsInkBox) {
  const Image photo = black(2048, 1365);
  const auto font = load_watermark_font();
  ASSERT_TRUE(font.has_value());
  const std::u32string letters = U"HIH";
  // The same 400 x 266.6 box the logo test uses.
  const MarkBox box = mark_box(0.1953125F, 2048, 1365);
  const float px = fitted_text_size(*font, letters, box.width, box.height);
  const Size ink = measure_text(*font, px, letters);
  // The ink box fills the mark box along one side.
  EXPECT_LE(ink.width, 402U);
  EXPECT_LE(ink.height, 268U);
  EXPECT_TRUE(ink.width >= 392U || ink.height >= 262U) << ink.width << "x" << ink.height;

  for (const PositionCase& c : kPositions) {
    const auto result = apply_watermark(photo, preset_of(text("HIH"), c.position, 0.1953125F, c.margin), nullptr);
    ASSERT_TRUE(result.has_value());
    const Box drawn = painted(*result);
    const std::int64_t w = ink.width;
    const std::int64_t h = ink.height;
    // With margin 0.03 the margin is 41 pixels, as in kPositions; margin 0 gives 0.
    const std::int64_t m = c.margin == 0.0F ? 0 : 41;
    std::int64_t left = m;
    std::int64_t top = m;
    if (c.position == WatermarkPosition::TopRight || c.position == WatermarkPosition::BottomRight) left = 2048 - w - m;
    if (c.position == WatermarkPosition::BottomLeft || c.position == WatermarkPosition::BottomRight) top = 1365 - h - m;
    // Integer division puts odd leftovers on the right and bottom, the same rounding as the logo's
    // Center row.
    if (c.position == WatermarkPosition::Center) {
      left = (2048 - w) / 2;
      top = (1365 - h) / 2;
    }
    // Everything drawn lies in the ink box, and the ink reaches (within a pixel of
    // anti-aliasing) each of its edges: nothing is cut at margin 0.
    const std::string label = std::to_string(static_cast<int>(c.position)) + " margin " + std::to_string(c.margin);
    EXPECT_GE(drawn.left, left) << label;
    EXPECT_GE(drawn.top, top) << label;
    EXPECT_LE(drawn.right, left + w) << label;
    EXPECT_LE(drawn.bottom, top + h) << label;
    EXPECT_LE(drawn.left - left, 1) << label;
    EXPECT_LE(drawn.top - top, 1) << label;
    EXPECT_LE(left + w - drawn.right, 1) << label;
    EXPECT_LE(top + h - drawn.bottom, 1) << label;
  }
}

TEST(Watermark, TextIsWhiteWithCoverageInAlpha) {
  // On a white photo a white mark leaves no trace: the letters' edges are not darkened.
  const Image photo(testing::solid(300, 200, {255, 255, 255}));
  const auto result = apply_watermark(photo, preset_of(text("Quillmere"), WatermarkPosition::Center, 0.8F, 0.0F), nullptr);
  ASSERT_TRUE(result.has_value());
  for (const std::uint8_t sample : result->samples()) ASSERT_EQ(sample, 255);
}

TEST(Watermark, KerningMovesTheCurrentGlyph) {
  const auto font = load_watermark_font();
  ASSERT_TRUE(font.has_value());
  const std::uint32_t a = font->glyph(U'A');
  const std::uint32_t v = font->glyph(U'V');
  // The pair must kern to a negative value, or V's position would not show whether kerning was
  // applied.
  ASSERT_LT(font->kerning(a, v), 0);
  const float px = 2384.0F;  // one font unit per pixel
  const TextLayout pair = layout_text(*font, px, U"AV");
  ASSERT_EQ(pair.outlines.size(), 2U);
  // V drawn alone at scale 1, placed at A's advance plus the kerning and on the ascent baseline,
  // must match the second glyph of the laid-out pair along x.
  const auto alone = font->outline(v, 1.0F, static_cast<float>(font->advance(a) + font->kerning(a, v)),
                                   static_cast<float>(font->ascent()));
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(pair.outlines[1].bounds().min_x, alone->bounds().min_x);
  EXPECT_EQ(pair.outlines[1].bounds().max_x, alone->bounds().max_x);
}

TEST(Watermark, EmptyOrBlankTextLeavesThePhoto) {
  const Image photo = black(120, 80);
  // Empty and whitespace-only text draw nothing, at a fixed position and at Random; the photo's
  // alpha stays opaque.
  for (const char* value : {"", "   "}) {
    for (const auto position : {WatermarkPosition::TopLeft, WatermarkPosition::Random}) {
      const auto result = apply_watermark(photo, preset_of(text(value), position, 0.5F, 0.1F), nullptr);
      ASSERT_TRUE(result.has_value());
      EXPECT_TRUE(painted(*result).empty()) << '"' << value << '"';
      EXPECT_EQ(result->pixel(5, 5)[3], 255);
    }
  }
}

TEST(Watermark, OpacityIsClampedAndScalesAlpha) {
  TempDir dir;
  const auto path = dir.path() / "white.png";
  testing::write_png(path, Image(testing::solid(20, 10, {255, 255, 255, 255})));
  const Image photo = black(100, 100);
  struct Case {
    float opacity;
    int low;
    int high;
  };
  // Scale 0.2 of 100x100 gives a 20x20 box, so the 20x10 logo keeps its size at the top-left
  // corner. Red at (5,5) is 255 x opacity: 0.5 gives 127.5, so 127 or 128 is accepted. Values
  // above 1 act as 1, and negative or NaN values as 0.
  const Case cases[] = {{1.7F, 255, 255}, {1.0F, 255, 255}, {0.5F, 127, 128}, {0.25F, 63, 64},
                        {-0.2F, 0, 0},    {0.0F, 0, 0},     {std::nanf(""), 0, 0}};
  for (const Case& c : cases) {
    const auto result = apply_watermark(photo, preset_of(logo(path), WatermarkPosition::TopLeft, 0.2F, 0.0F, c.opacity), nullptr);
    ASSERT_TRUE(result.has_value());
    EXPECT_GE(result->pixel(5, 5)[0], c.low) << c.opacity;
    EXPECT_LE(result->pixel(5, 5)[0], c.high) << c.opacity;
    EXPECT_EQ(result->pixel(5, 5)[3], 255);
    EXPECT_EQ(result->pixel(25, 5)[0], 0);  // outside the 20x10 logo
  }
}

TEST(Watermark, ScaleZeroGivesTheSmallestMarks) {
  TempDir dir;
  const auto path = dir.path() / "big.png";
  testing::write_png(path, Image(testing::solid(300, 200, {255, 255, 255, 255})));
  const Image photo = black(400, 300);
  const auto logo_result = apply_watermark(photo, preset_of(logo(path), WatermarkPosition::Center, 0.0F, 0.0F), nullptr);
  ASSERT_TRUE(logo_result.has_value());
  const Box dot = painted(*logo_result);
  // Scale 0 shrinks the 300x200 logo to a single pixel.
  EXPECT_EQ(dot.right - dot.left, 1);
  EXPECT_EQ(dot.bottom - dot.top, 1);
  // A negative scale still draws the text, at most 4 pixels tall.
  const auto text_result = apply_watermark(photo, preset_of(text("Hi"), WatermarkPosition::Center, -3.0F, 0.0F), nullptr);
  ASSERT_TRUE(text_result.has_value());
  const Box small = painted(*text_result);
  EXPECT_FALSE(small.empty());
  EXPECT_LE(small.bottom - small.top, 4);
}

TEST(Watermark, LogoErrorsNameThePath) {
  const Image photo = black(50, 50);
  const auto missing = apply_watermark(photo, preset_of(logo("/nonexistent/logo.png"), WatermarkPosition::TopLeft, 0.2F, 0.0F), nullptr);
  ASSERT_FALSE(missing.has_value());
  // The whole error is compared, including the system's message for a missing file.
  EXPECT_EQ(missing.error(), AppError::at_path(ErrorCode::LogoUnreadable, "/nonexistent/logo.png",
                                                "No such file or directory (os error 2)"));
  TempDir dir;
  // A file holding only a GIF header is refused with the same code, and the subject is the path as
  // given.
  const auto gif = dir.write("logo.gif", "GIF89a");
  const auto unsupported = apply_watermark(photo, preset_of(logo(gif), WatermarkPosition::TopLeft, 0.2F, 0.0F), nullptr);
  ASSERT_FALSE(unsupported.has_value());
  EXPECT_EQ(unsupported.error().code(), ErrorCode::LogoUnreadable);
  EXPECT_EQ(unsupported.error().subject(), gif.string());

  // A NUL must not cut the path short to a file that exists.
  const auto real = dir.path() / "real.png";
  testing::write_png(real, Image(testing::solid(4, 4, {255, 255, 255, 255})));
  const std::string cut = real.string() + std::string(1, '\0') + ".png";
  const auto nul = apply_watermark(photo, preset_of({WatermarkContent::Kind::Logo, cut}, WatermarkPosition::TopLeft, 0.2F, 0.0F), nullptr);
  ASSERT_FALSE(nul.has_value());
  // The error names the full string, NUL and suffix included, not the real file before it.
  EXPECT_EQ(nul.error(), AppError::at_path(ErrorCode::LogoUnreadable, cut, "file name contains a NUL byte"));
}

TEST(Watermark, OversizedMarkIsClippedAtThePhotoEdge) {
  TempDir dir;
  const auto path = dir.path() / "wide.png";
  testing::write_png(path, Image(testing::solid(300, 10, {255, 255, 255, 255})));
  // Box 100 x 50 at scale 1 on 100x50: logo 100 x 3; with margin 0.2 (m = 10) topRight is at
  // x = 100 - 100 - 10 = -10: the part left of the photo is cut off.
  const auto result = apply_watermark(black(100, 50), preset_of(logo(path), WatermarkPosition::TopRight, 1.0F, 0.2F), nullptr);
  ASSERT_TRUE(result.has_value());
  const Box box = painted(*result);
  // The logo spans x = -10 to 90: the visible part starts at 0 and ends at 90; its top is at the
  // margin of 10.
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 90);
  EXPECT_EQ(box.top, 10);
}

TEST(Placement, RandomStaysInsideTheMargins) {
  TempDir dir;
  const auto path = dir.path() / "mark.png";
  testing::write_png(path, Image(testing::solid(50, 20, {255, 255, 255, 255})));
  const Image photo = black(300, 200);
  // Seeded so the 150 draws repeat from run to run.
  seed_thread_random(11);
  std::set<std::pair<std::int64_t, std::int64_t>> seen;
  for (int run = 0; run < 150; ++run) {
    // scale 1/6 gives a box of 50 x 33.3: the logo keeps 50 x 20; m = 20.
    const auto result = apply_watermark(photo, preset_of(logo(path), WatermarkPosition::Random, 1.0F / 6.0F, 0.1F), nullptr);
    ASSERT_TRUE(result.has_value());
    const Box box = painted(*result);
    ASSERT_EQ(box.right - box.left, 50);
    // Margin 0.1 of 200 = 20, so the logo's left edge stays in 20..230 and its top in 20..160.
    EXPECT_GE(box.left, 20);
    EXPECT_GE(box.top, 20);
    EXPECT_LE(box.right, 280);
    EXPECT_LE(box.bottom, 180);
    seen.insert({box.left, box.top});
  }
  EXPECT_GT(seen.size(), 100U);  // spread over the free area, corners of it included
  bool corner = false;
  for (int run = 0; run < 20000 && !corner; ++run) {
    // Fields as in the run above: the 300x200 photo, the 50x20 mark and the 20-pixel margin. The
    // loop stops at the first draw that reaches x = 230, which shows the upper end of the range
    // can be drawn.
    const MarkPoint p = random_position({300, 200, 50, 20, 20});
    ASSERT_GE(p.x, 20);
    ASSERT_LE(p.x, 230);
    ASSERT_GE(p.y, 20);
    ASSERT_LE(p.y, 160);
    corner = p.x == 230;
  }
  EXPECT_TRUE(corner);
}

TEST(Placement, RangesCollapseToTheMarginWhenTheMarkDoesNotFit) {
  for (int run = 0; run < 50; ++run) {
    // The mark is as wide as the photo, so 100 - 100 - 10 < 10 and x stays at the margin, while y
    // still ranges over 10..60.
    const MarkPoint wide = random_position({100, 100, 100, 30, 10});
    EXPECT_EQ(wide.x, 10);
    EXPECT_GE(wide.y, 10);
    EXPECT_LE(wide.y, 60);
    const MarkPoint squeezed = random_position({100, 100, 10, 10, 60});  // 100 - 10 - 60 < 60
    EXPECT_EQ(squeezed, (MarkPoint{60, 60}));
  }
}

TEST(Placement, SeededDrawsRepeat) {
  seed_thread_random(99);
  // The same seed must give the same draw.
  const MarkPoint first = random_position({4000, 3000, 10, 10, 0});
  seed_thread_random(99);
  EXPECT_EQ(random_position({4000, 3000, 10, 10, 0}), first);
}

class FakePlacer : public AutoPlacer {
 public:
  // Counts calls and records the fitted photo's width. With no answer it returns an empty chooser;
  // otherwise it returns a chooser that records the request and returns the answer.
  MarkChooser study(const Image& fitted, Threads) override {
    ++studied;
    seen_width = fitted.width();
    if (!answer) return {};
    // The chooser captures this, so the placer must outlive any chooser it hands out.
    return [this](const PlacementRequest& request) {
      last = request;
      return *answer;
    };
  }
  PlacerMemory memory(std::uint32_t, std::uint32_t) const noexcept override { return {}; }
  int studied = 0;
  std::uint32_t seen_width = 0;
  std::optional<MarkPoint> answer;
  PlacementRequest last;
};

TEST(Placement, AutoAsksThePlacerThroughTheSeam) {
  TempDir dir;
  const auto path = dir.path() / "mark.png";
  testing::write_png(path, Image(testing::solid(50, 20, {255, 255, 255, 255})));
  const Image photo = black(300, 200);
  FakePlacer placer;
  placer.answer = MarkPoint{7, 9};
  // Scale 1/6 keeps the 50x20 mark, and margin 0.1 of 200 is 20.
  const auto placed = apply_watermark(photo, preset_of(logo(path), WatermarkPosition::Auto, 1.0F / 6.0F, 0.1F), &placer);
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(placer.studied, 1);
  EXPECT_EQ(placer.seen_width, 300U);
  EXPECT_EQ(placer.last.mark_width, 50);
  EXPECT_EQ(placer.last.mark_height, 20);
  EXPECT_EQ(placer.last.margin, 20);
  // The placer's point (7, 9) is used as given, even though it lies inside the 20-pixel margin.
  EXPECT_EQ(painted(*placed).left, 7);
  EXPECT_EQ(painted(*placed).top, 9);

  // No faces (empty chooser) or no placer: random inside the margins. Other positions never study.
  placer.answer.reset();
  // The empty chooser counts as one study; the null placer is never studied, so the count reaches
  // 2.
  for (AutoPlacer* which : {static_cast<AutoPlacer*>(&placer), static_cast<AutoPlacer*>(nullptr)}) {
    const auto result = apply_watermark(photo, preset_of(logo(path), WatermarkPosition::Auto, 1.0F / 6.0F, 0.1F), which);
    ASSERT_TRUE(result.has_value());
    EXPECT_GE(painted(*result).left, 20);
  }
  EXPECT_EQ(placer.studied, 2);
  // The Random position does not consult the placer, so the count stays at 2.
  ASSERT_TRUE(apply_watermark(photo, preset_of(logo(path), WatermarkPosition::Random, 0.2F, 0.1F), &placer).has_value());
  EXPECT_EQ(placer.studied, 2);
}

TEST(Composite, BlendsAndClipsAtSignedOffsets) {
  Raster8 photo = testing::solid(5, 5, {0, 0, 255, 128});
  composite_over(photo, testing::solid(1, 1, {255, 0, 0, 128}), 0, 0);
  // Half-transparent red over half-transparent blue gives alpha 0.502 + 0.502 x 0.498, about
  // 0.752, so 191. Red is 255 x 0.502 / 0.752, about 170, and blue is 255 x 0.502 x 0.498 / 0.752,
  // about 84.8, so 84.
  EXPECT_EQ((std::vector<int>(photo.pixel(0, 0), photo.pixel(0, 0) + 4)), (std::vector<int>{170, 0, 84, 191}));
  // Alpha 0 leaves the pixel unchanged; alpha 255 replaces its colour.
  composite_over(photo, testing::solid(1, 1, {9, 9, 9, 0}), 1, 0);
  EXPECT_EQ(photo.pixel(1, 0)[2], 255);
  composite_over(photo, testing::solid(1, 1, {9, 9, 9, 255}), 2, 0);
  EXPECT_EQ(photo.pixel(2, 0)[0], 9);

  struct Case {
    std::int64_t x;
    std::int64_t y;
    int painted;
  };
  // A 3x4 white patch at (-2,-3) covers only (0,0), and at (4,4) only (4,4). At (5,0) and (-3,0)
  // it lies just outside the photo. A huge negative x must not wrap around into the photo. At
  // (1,1) it lies fully inside: 12 pixels.
  const Case cases[] = {{-2, -3, 1}, {4, 4, 1}, {5, 0, 0}, {-3, 0, 0}, {-1'000'000'000'000, 2, 0}, {1, 1, 12}};
  for (const Case& c : cases) {
    Raster8 target = testing::solid(5, 5, {0, 0, 0, 255});
    composite_over(target, testing::solid(3, 4, {255, 255, 255, 255}), c.x, c.y);
    int count = 0;
    for (std::uint32_t y = 0; y < 5; ++y) {
      for (std::uint32_t x = 0; x < 5; ++x) count += target.pixel(x, y)[0] == 255 ? 1 : 0;
    }
    EXPECT_EQ(count, c.painted) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace quillmere::imaging
