/*
 * Draws a logo or text mark onto a fitted photo. apply_watermark turns the preset's opacity,
 * margin and scale into a clamped opacity, a pixel margin and the box the mark must fit, sets up
 * placement (with a face-aware chooser when the position is Auto and a placer is given), copies
 * the photo to 8-bit RGBA, then draws. draw_logo decodes the logo under a memory budget, resizes
 * it to fit the box and composites it. draw_text lays the text out at the size that fits the box,
 * paints the visible part of its ink onto a white transparent canvas and composites that. Both ask
 * placement for a point from the mark's size and the margin, and scale alpha by the opacity.
 */
#include "imaging/watermark.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/composite.hpp"
#include "imaging/decode.hpp"
#include "imaging/font.hpp"
#include "imaging/photo_memory.hpp"
#include "imaging/text_layout.hpp"

namespace quillmere::imaging {

// Maps any float into [0, 1]: negatives, zero and NaN to 0, anything above 1 to 1.
float clamp_unit(float value) noexcept {
  if (!(value > 0.0F)) return 0.0F;  // NaN too
  return std::min(value, 1.0F);
}

namespace {

// Rounds, then saturates: 9.2e18 lies below the int64 limit of about 9.22e18, so the cast cannot
// overflow, and NaN gives the minimum.
std::int64_t round_to_int64(float value) noexcept {
  const float rounded = std::round(value);
  if (!(rounded > -9.2e18F)) return std::numeric_limits<std::int64_t>::min();
  if (rounded >= 9.2e18F) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(rounded);
}

// Truncates toward zero with saturation; NaN and non-positive values give 0.
std::uint32_t truncate_u32(float value) noexcept {
  if (!(value > 0.0F)) return 0;
  if (value >= 4294967295.0F) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// The margin is a fraction of the shorter side; e.g. 0.05 on a 4000x3000 photo gives 150 pixels.
std::int64_t margin_pixels(float margin, std::uint32_t width, std::uint32_t height) noexcept {
  return round_to_int64(clamp_unit(margin) * static_cast<float>(std::min(width, height)));
}

// The photo scaled by the clamped scale, at least 1 pixel each way; e.g. scale 0.25 on 4000x3000
// gives 1000x750.
MarkBox mark_box(float scale, std::uint32_t width, std::uint32_t height) noexcept {
  const float s = clamp_unit(scale);
  return {std::max(1.0F, static_cast<float>(width) * s), std::max(1.0F, static_cast<float>(height) * s)};
}

// Scales by the smaller ratio so the logo fits the box and keeps its aspect; e.g. a 500x250 logo
// in a 1000x750 box gets k = min(2, 3) = 2, giving 1000x500, with each side at least 1.
Size logo_size(std::uint32_t logo_width, std::uint32_t logo_height, MarkBox box) noexcept {
  const float lw = static_cast<float>(logo_width);
  const float lh = static_cast<float>(logo_height);
  const float k = std::min(box.width / lw, box.height / lh);
  return {truncate_u32(std::max(1.0F, lw * k)), truncate_u32(std::max(1.0F, lh * k))};
}

namespace {

// Auto uses the face-aware chooser when one was made and otherwise picks a random point, as Random
// does; every other position is a fixed anchor.
struct Placement {
  WatermarkPosition position;
  MarkChooser chooser;  // for `auto` with a placer

  MarkPoint place(const PlacementRequest& request) {
    switch (position) {
      case WatermarkPosition::Auto:
        if (chooser) return chooser(request);
        return random_position(request);
      case WatermarkPosition::Random:
        return random_position(request);
      default:
        return anchor_point(position, request);
    }
  }
};

// `held`: what the photo holds while its mark is drawn, which the logo's work adds to within
// `limit`.
Status draw_logo(Raster8& photo, const std::string& path, float opacity, MarkBox box, std::int64_t margin,
                 Placement& placement, Threads threads, std::uint64_t held, std::uint64_t limit) {
  // The budget refuses a logo from each decode plan, using the size the logo will be resized to
  // and the photo's held bytes against the limit.
  MemoryBudget budget(kMaxDecodeBytes, [&](const DecodePlan& plan) {
    return logo_memory_refusal(plan, logo_size(plan.width, plan.height, box), held, limit);
  });
  auto decoded = decode_image_file(path, {}, budget);
  if (!decoded) return fail(AppError::at_path(ErrorCode::LogoUnreadable, path, decoded.error()));
  const Image& logo = decoded->image;
  if (logo.width() == 0 || logo.height() == 0) return fail(AppError::at_path(ErrorCode::LogoEmpty, path));
  const Size size = logo_size(logo.width(), logo.height(), box);
  Raster8 mark = resize_lanczos3_rgba8(logo, size, threads);
  // The decoded logo is released once resized, so it is not held while the mark is scaled and
  // composited.
  decoded->image = Image();
  scale_alpha(mark, opacity);
  const MarkPoint at = placement.place({photo.width(), photo.height(), size.width, size.height, margin});
  composite_over(photo, mark, at.x, at.y);
  return {};
}

Status draw_text(Raster8& photo, const std::string& text, float opacity, MarkBox box, std::int64_t margin,
                 Placement& placement) {
  auto font = load_watermark_font();
  if (!font) return fail(AppError::with_detail(ErrorCode::FontLoadFailed, "InvalidFont"));
  const std::u32string characters = decode_utf8(text);
  // The font size is chosen to fit the text in the mark box; it is the ink bounds, not the advance
  // box, that are placed and clipped.
  const float px = fitted_text_size(*font, characters, box.width, box.height);
  const TextLayout layout = layout_text(*font, px, characters);
  const PixelBounds ink = layout.ink.value_or(PixelBounds{});
  const std::int64_t width = std::max(0, ink.width());
  const std::int64_t height = std::max(0, ink.height());
  // The place is drawn even when nothing will be drawn, as for any mark.
  const MarkPoint at = placement.place({photo.width(), photo.height(), width, height, margin});
  if (!layout.ink) return {};

  // The canvas covers only the part of the ink box inside the photo.
  const std::int64_t left = std::max<std::int64_t>(0, at.x);
  const std::int64_t top = std::max<std::int64_t>(0, at.y);
  const std::int64_t right = std::min<std::int64_t>(photo.width(), at.x + width);
  const std::int64_t bottom = std::min<std::int64_t>(photo.height(), at.y + height);
  // An ink box lying wholly off the photo draws nothing.
  if (right <= left || bottom <= top) return {};
  Raster8 canvas(static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top), 4);
  const auto samples = canvas.samples();
  // Every canvas pixel starts white with zero alpha, so glyph coverage only raises alpha and the
  // colour stays white.
  for (std::size_t i = 0; i < samples.size(); i += 4) {
    samples[i] = samples[i + 1] = samples[i + 2] = 255;
    samples[i + 3] = 0;
  }
  // A glyph pixel at layout (gx, gy) lands at (at.x + gx - ink.min_x, at.y + gy - ink.min_y).
  const std::int64_t shift_x = at.x - ink.min_x - left;
  const std::int64_t shift_y = at.y - ink.min_y - top;
  const std::int64_t cw = canvas.width();
  const std::int64_t ch = canvas.height();
  for (const GlyphOutline& glyph : layout.outlines) {
    const PixelBounds& b = glyph.bounds();
    const std::int64_t gx0 = b.min_x + shift_x;
    const std::int64_t gy0 = b.min_y + shift_y;
    // Glyphs wholly outside the canvas are skipped before their coverage is computed.
    if (gx0 >= cw || gy0 >= ch || gx0 + b.width() <= 0 || gy0 + b.height() <= 0) continue;
    const std::vector<std::uint8_t> coverage = glyph.coverage();
    if (coverage.empty()) continue;
    for (std::int32_t j = 0; j < b.height(); ++j) {
      const std::int64_t cy = gy0 + j;
      if (cy < 0 || cy >= ch) continue;
      const std::uint8_t* cov = coverage.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(b.width());
      for (std::int32_t i = 0; i < b.width(); ++i) {
        const std::int64_t cx = gx0 + i;
        if (cx < 0 || cx >= cw || cov[i] == 0) continue;
        // alpha x (1 - c) + 255 c with c = coverage / 255, exact and truncated.
        std::uint8_t& alpha = canvas.pixel(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy))[3];
        // e.g. alpha 100 with coverage 128: (100 x 127 + 255 x 128) / 255 = 177 after truncation,
        // so overlapping glyphs build up alpha.
        const std::uint32_t c = cov[i];
        alpha = static_cast<std::uint8_t>((std::uint32_t{alpha} * (255 - c) + 255 * c) / 255);
      }
    }
  }
  // Opacity is applied to the finished canvas once, and the canvas is then composited at the
  // clipped corner (left, top).
  scale_alpha(canvas, opacity);
  composite_over(photo, canvas, left, top);
  return {};
}

}  // namespace

Result<Raster8> apply_watermark(const Image& fitted, const WatermarkPreset& preset, AutoPlacer* placer,
                                Threads threads, std::uint64_t photo_limit) {
  const std::uint32_t width = fitted.width();
  const std::uint32_t height = fitted.height();
  const float opacity = clamp_unit(preset.opacity);
  const std::int64_t margin = margin_pixels(preset.margin, width, height);
  const MarkBox box = mark_box(preset.scale, width, height);

  Placement placement{preset.position, {}};
  // Faces are searched for only when the position is Auto and a placer is given.
  const bool finds_faces = preset.position == WatermarkPosition::Auto && placer != nullptr;
  if (finds_faces) placement.chooser = placer->study(fitted, threads);
  // Made after the face search, so that the search's planes and this copy are never held together.
  Raster8 photo = to_rgba8(fitted);

  // Bytes per pixel of the fitted image: channels, doubled for 16-bit samples; e.g. 16-bit RGB
  // gives 6.
  const std::uint64_t fitted_pixel_bytes = std::uint64_t{fitted.channels()} * (fitted.is_16bit() ? 2 : 1);
  // What the photo copy, the fitted image and any placer data kept from the face search hold while
  // the mark is drawn; only the logo path weighs it against photo_limit.
  const std::uint64_t held =
      marked_photo_bytes({width, height}, fitted_pixel_bytes, finds_faces ? placer->memory(width, height).kept : 0);
  const Status drawn =
      preset.content.kind == WatermarkContent::Kind::Logo
          ? draw_logo(photo, preset.content.value, opacity, box, margin, placement, threads, held, photo_limit)
          : draw_text(photo, preset.content.value, opacity, box, margin, placement);
  if (!drawn) return fail(drawn.error());
  return photo;
}

}  // namespace quillmere::imaging
