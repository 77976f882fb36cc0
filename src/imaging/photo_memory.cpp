/*
 * Estimates peak memory from header plans and refuses work above a limit. photo_peak_bytes
 * computes a byte total for each pipeline stage, takes the largest and adds fixed slack. The
 * placer's kept bytes are charged to every stage from the mark on. logo_peak_bytes adds a logo's
 * decode, 8-bit copy, resize and RGBA mark to the photo's held bytes. The refusal functions
 * compare these peaks with a limit, letting a peak equal to it pass.
 */
#include "imaging/photo_memory.hpp"

#include <algorithm>

namespace quillmere::imaging {
namespace {

// Bytes held for each pixel of the fitted photo, besides the photo itself.
constexpr double kRgbaBytes = 4.0;     // the RGBA copy the mark is drawn on
constexpr double kMarkBytes = 4.0;     // an RGBA mark, for each pixel of its box
constexpr double kEncodeBytes = 3.0;   // the JPEG as it grows, and its copy
// Rows, tables, the thumbnail with its resize's rows (within kResizeRowBytes), the font.
constexpr double kSlackBytes = 16.0 * 1024 * 1024;

std::uint64_t saturated(double bytes) noexcept {
  // Converting a double above UINT64_MAX to an integer is undefined, so values near the top
  // saturate first.
  return bytes >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(bytes);
}

// The product is taken in double so large sides cannot overflow an integer.
double pixels_of(Size size) noexcept { return static_cast<double>(size.width) * static_cast<double>(size.height); }

std::string size_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::uint64_t marked_photo_bytes(Size fitted, std::uint64_t bytes_per_pixel, std::uint64_t placer_kept) noexcept {
  return saturated(pixels_of(fitted) * (static_cast<double>(bytes_per_pixel) + kRgbaBytes) +
                   static_cast<double>(placer_kept));
}

std::uint64_t photo_peak_bytes(const DecodePlan& plan, const PhotoWork& work) noexcept {
  const Size full{plan.width, plan.height};
  const bool fits = needs_fit(full, work.max_dimension);
  // With max_dimension 0 the photo is taken to be kept at its full size.
  const Size fitted = fits ? fit_size(full, work.max_dimension) : full;
  const double pixels = pixels_of(fitted);
  const double photo = pixels * static_cast<double>(plan.bytes_per_pixel);
  const double decoded = static_cast<double>(plan.pixel_bytes);
  const double scale = std::clamp(static_cast<double>(work.mark_scale), 0.0, 1.0);

  // The fit runs beside the decode; its rows grow with the photo's width.
  const auto channels = static_cast<std::uint8_t>(std::min<std::uint64_t>(4, plan.bytes_per_pixel));
  const double fitting = fits ? photo + static_cast<double>(resize_working_bytes(full, fitted, channels)) : 0.0;
  const double decode = decoded + static_cast<double>(plan.working_bytes) + fitting;
  // The fitted photo and its upright copy are held at once.
  const double upright = 2.0 * photo;
  const PlacerMemory placer = work.placer != nullptr ? work.placer->memory(fitted.width, fitted.height) : PlacerMemory{};
  const double kept = static_cast<double>(placer.kept);
  const double study = photo + static_cast<double>(placer.studying);  // before the RGBA copy is made
  // The mark's box takes scale of each side, so its area is scale squared. For example, fitted
  // 2000x1000 at 3 bytes per pixel and scale 0.5 gives 14,000,000 + 2,000,000 bytes.
  const double mark = static_cast<double>(marked_photo_bytes(fitted, plan.bytes_per_pixel, placer.kept)) +
                      pixels * kMarkBytes * scale * scale;
  // For the same photo, this gives 2,000,000 x 7 = 14,000,000 bytes plus what the placer keeps.
  const double encode = pixels * (kRgbaBytes + kEncodeBytes) + kept;
  return saturated(std::max({decode, upright, study, mark, encode}) + kSlackBytes);
}

std::optional<std::string> photo_memory_refusal(const DecodePlan& plan, const PhotoWork& work, std::uint64_t limit) {
  const std::uint64_t peak = photo_peak_bytes(plan, work);
  if (peak <= limit) return std::nullopt;
  return "processing an image of " + size_text(plan.width, plan.height) + " would hold about " +
         std::to_string(peak) + " bytes at once, above the limit of " + std::to_string(limit) +
         " bytes one photo may use";
}

std::uint64_t logo_peak_bytes(const DecodePlan& logo, Size mark, std::uint64_t held) noexcept {
  const double decoded = static_cast<double>(logo.pixel_bytes);
  // The 8-bit copy of 16-bit samples is half the decoded size.
  const double copy8 = decoded / 2.0;
  const double resize = static_cast<double>(resize_working_bytes({logo.width, logo.height}, mark, 4));
  return saturated(static_cast<double>(held) + decoded + static_cast<double>(logo.working_bytes) + copy8 +
                   pixels_of(mark) * kRgbaBytes + resize + kSlackBytes);
}

std::optional<std::string> logo_memory_refusal(const DecodePlan& logo, Size mark, std::uint64_t held,
                                               std::uint64_t limit) {
  const std::uint64_t peak = logo_peak_bytes(logo, mark, held);
  if (peak <= limit) return std::nullopt;
  return "drawing a logo of " + size_text(logo.width, logo.height) + " at " + size_text(mark.width, mark.height) +
         " would hold about " + std::to_string(peak) + " bytes at once with the photo, above the limit of " +
         std::to_string(limit) + " bytes one photo may use";
}

}  // namespace quillmere::imaging
