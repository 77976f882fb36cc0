/*
 * Lays out one line of text glyph by glyph, then uses that layout to measure text, to choose a
 * size that fits a box, and to decode UTF-8. measure_text keeps only the union of the glyph
 * bounds, and fitted_text_size measures once at a fixed size.
 */
#include "imaging/text_layout.hpp"

#include <algorithm>

#include "core/utf8.hpp"

namespace quillmere::imaging {

TextLayout layout_text(const Font& font, float px, std::u32string_view text) {
  TextLayout layout;
  // With ascent 800 and descent -200 at px 50, scale is 50 / 1000 = 0.05 pixels per unit and the
  // baseline sits 40 px down.
  const float scale = px / static_cast<float>(font.ascent() - font.descent());
  const float baseline = static_cast<float>(font.ascent()) * scale;
  float caret = 0.0F;
  std::optional<std::uint32_t> previous;
  for (const char32_t character : text) {
    const std::uint32_t glyph = font.glyph(character);
    // There is no kerning before the first glyph, since there is no pair yet.
    if (previous) caret += static_cast<float>(font.kerning(*previous, glyph)) * scale;
    const float origin = caret;
    caret += static_cast<float>(font.advance(glyph)) * scale;
    previous = glyph;
    auto outline = font.outline(glyph, scale, origin, baseline);
    // A glyph without an outline, such as a space, still moves the caret but adds no ink.
    if (!outline) continue;
    const PixelBounds& b = outline->bounds();
    if (!layout.ink) {
      layout.ink = b;
    } else {
      layout.ink->min_x = std::min(layout.ink->min_x, b.min_x);
      layout.ink->min_y = std::min(layout.ink->min_y, b.min_y);
      layout.ink->max_x = std::max(layout.ink->max_x, b.max_x);
      layout.ink->max_y = std::max(layout.ink->max_y, b.max_y);
    }
    layout.outlines.push_back(std::move(*outline));
  }
  return layout;
}

namespace {

Size ink_size(const TextLayout& layout) {
  if (!layout.ink) return {};
  // A negative extent is clamped to 0 before the unsigned cast.
  return {static_cast<std::uint32_t>(std::max(0, layout.ink->width())),
          static_cast<std::uint32_t>(std::max(0, layout.ink->height()))};
}

}  // namespace

Size measure_text(const Font& font, float px, std::u32string_view text) {
  return ink_size(layout_text(font, px, text));
}

float fitted_text_size(const Font& font, std::u32string_view text, float box_width, float box_height) {
  constexpr float kMeasureSize = 1000.0F;
  constexpr float kMinSize = 4.0F;
  const Size measured = measure_text(font, kMeasureSize, text);
  if (measured.width == 0 || measured.height == 0) return kMeasureSize;
  // For ink of 5000 x 800 at 1000 px in a 500 x 100 box, the ratio is min(0.1, 0.125) = 0.1,
  // giving 100 px.
  const float ratio = std::min(box_width / static_cast<float>(measured.width),
                               box_height / static_cast<float>(measured.height));
  // The 4 px floor can give text larger than the box.
  return std::max(kMinSize, kMeasureSize * ratio);
}

std::u32string decode_utf8(std::string_view text) {
  const std::string valid = utf8::to_valid_lossy(text);
  std::u32string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const auto lead = static_cast<unsigned char>(valid[i]);
    // The input is already valid after to_valid_lossy, so the lead byte alone gives the length and
    // no check is done on continuation bytes.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1FU) : length == 3 ? (lead & 0x0FU) : (lead & 0x07U);
    // The size bound stops reading past the end if the last sequence is cut short.
    for (std::size_t k = 1; k < length && i + k < valid.size(); ++k) {
      value = (value << 6U) | (static_cast<unsigned char>(valid[i + k]) & 0x3FU);
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

}  // namespace quillmere::imaging
