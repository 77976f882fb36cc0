#pragma once

#include <cstdint>
#include <optional>

#include "core/records/watermark_preset.hpp"
#include "core/result.hpp"
#include "imaging/image.hpp"
#include "core/parallel_for.hpp"
#include "imaging/mark_placement.hpp"
#include "imaging/photo_memory.hpp"
#include "imaging/resample.hpp"

namespace quillmere::imaging {

// The preset's numbers as used: opacity, scale and margin clamped to 0..1 (NaN counts as 0).
float clamp_unit(float value) noexcept;

// The margin in pixels, round(margin x min(W, H)) in 32-bit float, and the mark's box
// (max(1, W x scale), max(1, H x scale)), for a photo of width x height.
std::int64_t margin_pixels(float margin, std::uint32_t width, std::uint32_t height) noexcept;
struct MarkBox {
  float width = 1.0F;
  float height = 1.0F;
};
MarkBox mark_box(float scale, std::uint32_t width, std::uint32_t height) noexcept;

// The size a logo of lw x lh takes in the box, keeping its aspect ratio, enlarged as readily
// as reduced; each side at least 1.
Size logo_size(std::uint32_t logo_width, std::uint32_t logo_height, MarkBox box) noexcept;

// Draws the preset's mark onto the fitted photo and returns it as 8-bit RGBA.
//   - Text: white, the glyph coverage in alpha, sized so that the ink box of its glyphs fits
//     the box (measured at 1000 px, scaled linearly, at least 4 px) and anchored by that ink
//     box. An empty text or one without visible glyphs draws nothing.
//   - Logo: decoded by its extension as stored (no orientation), converted to RGBA, resampled
//     with Lanczos3 to its fitted size. Its work counts toward what the photo may hold at once,
//     `photo_limit`, with the fitted photo and its RGBA copy: a logo that would pass it is
//     refused from its header, before it is decoded.
// Anchors: the four corners inside the margin, centre without it, `random` drawn inside the
// margins, `auto` through the placer (see AutoPlacer) or like `random` without one.
// Errors: fontLoadFailed ("InvalidFont"), logoUnreadable (path, reason: the decoder's, or the
// refusal naming the logo's size and the limit), logoEmpty (path).
Result<Raster8> apply_watermark(const Image& fitted, const WatermarkPreset& preset, AutoPlacer* placer,
                                Threads threads = {}, std::uint64_t photo_limit = kMaxPhotoBytes);

}  // namespace quillmere::imaging
