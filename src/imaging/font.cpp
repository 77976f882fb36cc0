/*
 * Wraps FreeType. parse builds a library and a face over the caller's bytes, both owned by State,
 * which releases the face first. Metrics come unscaled, in font units. outline loads a glyph
 * unscaled, then scales and offsets its points into 26.6 copies held by a shared Data together
 * with the library pointer, and derives whole-pixel bounds from the outline's exact box. coverage
 * shifts a copy of those points into the bounds and rasterises it as 8-bit gray; because Data
 * keeps only the raw library pointer, the Font must outlive its outlines.
 */
#include "imaging/font.hpp"

#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_ADVANCES_H

#include "embedded/watermark_font.hpp"

namespace quillmere::imaging {

struct Font::State {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // The face belongs to the library, so it is released first.
  ~State() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

// A scaled outline owning its points, and the library that rasterises it.
struct GlyphOutline::Data {
  FT_Library library = nullptr;
  std::vector<FT_Vector> points;
  std::vector<unsigned char> tags;
  std::vector<short> contours;
  int flags = 0;
};

Font::Font(std::unique_ptr<State> state) : state_(std::move(state)) {}
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

std::expected<Font, std::string> Font::parse(std::span<const std::uint8_t> bytes) {
  auto state = std::make_unique<State>();
  // On any failure, the State destructor releases whatever was already created.
  if (FT_Init_FreeType(&state->library) != 0) return std::unexpected(std::string("InvalidFont"));
  // FreeType reads the face from the caller's memory without copying it. Faces without scalable
  // outlines are refused, as outline needs them.
  if (FT_New_Memory_Face(state->library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &state->face) != 0 ||
      FT_IS_SCALABLE(state->face) == 0) {
    return std::unexpected(std::string("InvalidFont"));
  }
  return Font(std::move(state));
}

int Font::ascent() const noexcept { return state_->face->ascender; }
int Font::descent() const noexcept { return state_->face->descender; }

std::uint32_t Font::glyph(char32_t character) const noexcept {
  return FT_Get_Char_Index(state_->face, static_cast<FT_ULong>(character));
}

int Font::advance(std::uint32_t glyph) const noexcept {
  FT_Fixed advance = 0;
  // FT_LOAD_NO_SCALE gives the advance in font units; a failed lookup yields 0.
  if (FT_Get_Advance(state_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<int>(advance);
}

int Font::kerning(std::uint32_t left, std::uint32_t right) const noexcept {
  FT_Vector kern{};
  if (FT_HAS_KERNING(state_->face) == 0 || FT_Get_Kerning(state_->face, left, right, FT_KERNING_UNSCALED, &kern) != 0) {
    return 0;
  }
  return static_cast<int>(kern.x);
}

namespace {

// Saturating conversion of a 26.6 pixel coordinate.
FT_Pos to_26_6(double pixels) noexcept {
  constexpr double kLimit = 1.0e15;
  const double value = std::round(pixels * 64.0);
  // Because the test is negated, NaN also goes to the lower limit.
  if (!(value > -kLimit)) return static_cast<FT_Pos>(-kLimit);
  if (value > kLimit) return static_cast<FT_Pos>(kLimit);
  return static_cast<FT_Pos>(value);
}

std::int32_t to_pixel(double value) noexcept {
  if (!(value > -2.0e9)) return -2'000'000'000;
  if (value > 2.0e9) return 2'000'000'000;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<GlyphOutline> Font::outline(std::uint32_t glyph, float scale, float x, float y) const {
  FT_Face face = state_->face;
  // This loads unscaled, unhinted points in font units; the scaling is done below in double.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
  const FT_Outline& source = face->glyph->outline;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || source.n_contours <= 0 || source.n_points <= 0) {
    return std::nullopt;
  }
  auto data = std::make_shared<GlyphOutline::Data>();
  data->library = state_->library;
  const auto count = static_cast<std::size_t>(source.n_points);
  data->points.resize(count);
  data->tags.assign(source.tags, source.tags + count);
  data->contours.assign(source.contours, source.contours + source.n_contours);
  data->flags = source.flags;
  // Font units (y up) to 26.6 pixels in a y-up frame whose y is the negated pixel row.
  double min_x = 0;
  double max_x = 0;
  double min_y = 0;
  double max_y = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double px = static_cast<double>(x) + static_cast<double>(source.points[i].x) * scale;
    // Example: a point at 1000 units with scale 0.05 and origin row 100 lands at -50 pixels, which
    // is row 50 once negated back.
    const double py = -static_cast<double>(y) + static_cast<double>(source.points[i].y) * scale;
    data->points[i] = {to_26_6(px), to_26_6(py)};
  }
  FT_Outline view{};
  view.n_points = source.n_points;
  view.n_contours = source.n_contours;
  view.points = data->points.data();
  view.tags = reinterpret_cast<char*>(data->tags.data());
  view.contours = data->contours.data();
  view.flags = data->flags;
  FT_BBox box{};
  FT_Outline_Get_BBox(&view, &box);
  // Bounds are widened to whole pixels and y is negated back to rows, so yMax gives min_y. For
  // instance, a yMax of -3200 (26.6) becomes row 50.
  min_x = std::floor(static_cast<double>(box.xMin) / 64.0);
  max_x = std::ceil(static_cast<double>(box.xMax) / 64.0);
  min_y = std::floor(-static_cast<double>(box.yMax) / 64.0);
  max_y = std::ceil(-static_cast<double>(box.yMin) / 64.0);
  const PixelBounds bounds{to_pixel(min_x), to_pixel(min_y), to_pixel(max_x), to_pixel(max_y)};
  return GlyphOutline(std::move(data), bounds);
}

std::vector<std::uint8_t> GlyphOutline::coverage() const {
  const std::int32_t width = bounds_.width();
  const std::int32_t height = bounds_.height();
  if (width <= 0 || height <= 0) return {};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  // Copies are made so that the shared Data stays untouched and coverage can be called again.
  std::vector<FT_Vector> points = data_->points;
  // Move the box to [0, width] x [0, height] of the raster frame.
  const FT_Pos dx = -static_cast<FT_Pos>(bounds_.min_x) * 64;
  // dx moves min_x to 0, and dy moves row max_y to y 0 and row min_y to y = height. For example,
  // rows 10..30 give a dy of 1920, which puts row 10 at 1280, 20 pixels up.
  const FT_Pos dy = static_cast<FT_Pos>(bounds_.max_y) * 64;
  for (FT_Vector& point : points) {
    point.x += dx;
    point.y += dy;
  }
  std::vector<unsigned char> tags = data_->tags;
  std::vector<short> contours = data_->contours;
  FT_Outline outline{};
  outline.n_points = static_cast<short>(points.size());
  outline.n_contours = static_cast<short>(contours.size());
  outline.points = points.data();
  outline.tags = reinterpret_cast<char*>(tags.data());
  outline.contours = contours.data();
  outline.flags = data_->flags;
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(height);
  bitmap.width = static_cast<unsigned>(width);
  // A positive pitch of width bytes makes the first buffer row the top, giving rows top to bottom.
  bitmap.pitch = width;
  bitmap.buffer = pixels.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(data_->library, &outline, &bitmap) != 0) return {};
  return pixels;
}

std::expected<Font, std::string> load_watermark_font() { return Font::parse(embedded::watermark_font()); }

}  // namespace quillmere::imaging
