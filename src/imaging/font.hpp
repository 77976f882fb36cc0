#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmere::imaging {

// Whole-pixel bounds of a glyph outline, y growing downwards; max is exclusive.
struct PixelBounds {
  std::int32_t min_x = 0;
  std::int32_t min_y = 0;
  std::int32_t max_x = 0;
  std::int32_t max_y = 0;

  std::int32_t width() const noexcept { return max_x - min_x; }
  std::int32_t height() const noexcept { return max_y - min_y; }
};

// A glyph outline scaled and positioned in pixels. Coverage is rasterised on request; the
// outline must not outlive the Font it came from.
class GlyphOutline {
 public:
  const PixelBounds& bounds() const noexcept { return bounds_; }
  // Coverage 0..255 of every pixel of the bounds, rows top to bottom. Empty when the bounds
  // are empty or the rasteriser refuses the outline.
  std::vector<std::uint8_t> coverage() const;

 private:
  friend class Font;
  struct Data;
  GlyphOutline(std::shared_ptr<const Data> data, PixelBounds bounds) : data_(std::move(data)), bounds_(bounds) {}
  std::shared_ptr<const Data> data_;
  PixelBounds bounds_;
};

// A TrueType font parsed with FreeType from bytes that outlive it. Metrics are in font units.
class Font {
 public:
  // The error is FreeType's error name, or "InvalidFont".
  static std::expected<Font, std::string> parse(std::span<const std::uint8_t> bytes);

  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  ~Font();

  int ascent() const noexcept;
  int descent() const noexcept;  // negative below the baseline
  // The glyph of a character; the missing-glyph shape (0) when the font lacks it.
  std::uint32_t glyph(char32_t character) const noexcept;
  int advance(std::uint32_t glyph) const noexcept;
  // Kerning of the pair (left, right) in reading order.
  int kerning(std::uint32_t left, std::uint32_t right) const noexcept;
  // The outline at `scale` pixels per font unit with its origin (on the baseline) at
  // (x, y) in pixels; nullopt for a glyph without contours, such as a space.
  std::optional<GlyphOutline> outline(std::uint32_t glyph, float scale, float x, float y) const;

 private:
  struct State;
  explicit Font(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The embedded watermark font (DejaVu Sans Bold 2.37), parsed anew on each call.
std::expected<Font, std::string> load_watermark_font();

}  // namespace quillmere::imaging
