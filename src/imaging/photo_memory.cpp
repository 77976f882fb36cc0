#include "imaging/photo_memory.hpp"

#include <algorithm>

#include "imaging/resample.hpp"

namespace quillmere::imaging {
namespace {

// Bytes held for each pixel of the fitted photo, besides the photo itself.
constexpr double kRgbaBytes = 4.0;     // the RGBA copy the mark is drawn on
constexpr double kMarkBytes = 4.0;     // an RGBA mark, for each pixel of its box
// The face search: its grey copy, a band of each enlarged level and the candidates (2.3 measured).
constexpr double kFaceBytes = 4.0;
constexpr double kEncodeBytes = 3.0;   // the JPEG as it grows, and its copy
constexpr double kSlackBytes = 16.0 * 1024 * 1024;  // rows, tables, the thumbnail, the font

}  // namespace

std::uint64_t photo_peak_bytes(const DecodePlan& plan, const PhotoWork& work) noexcept {
  const Size full{plan.width, plan.height};
  const bool fits = needs_fit(full, work.max_dimension);
  const Size fitted = fits ? fit_size(full, work.max_dimension) : full;
  const double pixels = static_cast<double>(fitted.width) * static_cast<double>(fitted.height);
  const double photo = pixels * static_cast<double>(plan.bytes_per_pixel);
  const double decoded = static_cast<double>(plan.pixel_bytes);
  const double scale = std::clamp(static_cast<double>(work.mark_scale), 0.0, 1.0);

  const double decode = decoded + static_cast<double>(plan.working_bytes) + (fits ? photo : 0.0);
  const double upright = 2.0 * photo;
  const double faces = work.finds_faces ? photo + pixels * kFaceBytes : 0.0;  // before the RGBA copy is made
  const double mark = photo + pixels * (kRgbaBytes + kMarkBytes * scale * scale);
  const double encode = pixels * (kRgbaBytes + kEncodeBytes);
  const double peak = std::max({decode, upright, faces, mark, encode}) + kSlackBytes;
  return peak >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(peak);
}

std::optional<std::string> photo_memory_refusal(const DecodePlan& plan, const PhotoWork& work, std::uint64_t limit) {
  const std::uint64_t peak = photo_peak_bytes(plan, work);
  if (peak <= limit) return std::nullopt;
  return "processing an image of " + std::to_string(plan.width) + "x" + std::to_string(plan.height) +
         " would hold about " + std::to_string(peak) + " bytes at once, above the limit of " + std::to_string(limit) +
         " bytes one photo may use";
}

}  // namespace quillmere::imaging
