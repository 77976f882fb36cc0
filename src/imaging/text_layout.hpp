#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/font.hpp"
#include "imaging/resample.hpp"

namespace quillmere::imaging {

// One line of text laid out at a pixel size: no wrapping, no shaping. The scale is
// px / (ascent - descent) font units on both axes and the baseline sits ascent x scale below
// the top of the line. Each character is looked up (control characters included); kerning
// of the pair (previous character, current character) moves the current glyph before it is
// placed, then its advance moves the caret.
struct TextLayout {
  std::vector<GlyphOutline> outlines;  // the glyphs that have an outline, in reading order
  std::optional<PixelBounds> ink;      // the union of their pixel bounds; none without any
};

TextLayout layout_text(const Font& font, float px, std::u32string_view text);

// The size of the ink box of the text at px: (0, 0) for an empty text or one without any
// outlined glyph.
Size measure_text(const Font& font, float px, std::u32string_view text);

// The pixel size that fits the text's ink box into box_width x box_height: measured once at
// 1000 px and scaled linearly, never below 4 px (1000 px when the measure is empty).
float fitted_text_size(const Font& font, std::u32string_view text, float box_width, float box_height);

// UTF-8 to Unicode scalar values; each invalid sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);

}  // namespace quillmere::imaging
