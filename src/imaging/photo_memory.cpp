#include "imaging/photo_memory.hpp"

#include <algorithm>

#include "face/band_budget.hpp"
#include "face/surf_features.hpp"

namespace quillmere::imaging {
namespace {

// Bytes held for each pixel of the fitted photo, besides the photo itself.
constexpr double kRgbaBytes = 4.0;     // the RGBA copy the mark is drawn on
constexpr double kMarkBytes = 4.0;     // an RGBA mark, for each pixel of its box
constexpr double kEncodeBytes = 3.0;   // the JPEG as it grows, and its copy
constexpr double kSlackBytes = 16.0 * 1024 * 1024;  // rows, tables, the thumbnail, the font

// The face search on a fitted photo of W x H. It holds a grey copy of the photo (1 byte a
// pixel) while it runs. Its largest level is the photo enlarged twice (2W x 2H), held whole
// when within the search's band budget, else in bands of about that many pixels (at least one
// window's rows): the band and its codes take kFaceBandBytes a level pixel. Each coding thread
// takes kFaceThreadBytes for each column of the photo. The candidates take about
// kFaceCandidateBytes a pixel. All but the grey copy stays held after the search ends: the
// detector keeps its band buffers for the next photo, and the threads' allocator keeps their
// freed rows.
constexpr double kFaceBandBytes = 2.0;
constexpr double kFaceThreadBytes = 312.0;
constexpr double kFaceCandidateBytes = 0.5;

std::uint64_t saturated(double bytes) noexcept {
  return bytes >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(bytes);
}

double pixels_of(Size size) noexcept { return static_cast<double>(size.width) * static_cast<double>(size.height); }

std::string size_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// What the face search on a fitted photo of `fitted` keeps once it has ended.
double face_search_kept_bytes(Size fitted, unsigned threads) noexcept {
  const double width = fitted.width;
  const double level_width = 2.0 * width;
  const double band = std::max(static_cast<double>(face::kBandPixels), face::kWindowSize * level_width);
  const double level = 4.0 * pixels_of(fitted);
  const double coding = static_cast<double>(std::max(threads, 1U));
  return kFaceBandBytes * std::min(level, band) + coding * kFaceThreadBytes * width +
         pixels_of(fitted) * kFaceCandidateBytes;
}

}  // namespace

std::uint64_t marked_photo_bytes(Size fitted, std::uint64_t bytes_per_pixel,
                                 std::optional<unsigned> face_threads) noexcept {
  const double kept = face_threads ? face_search_kept_bytes(fitted, *face_threads) : 0.0;
  return saturated(pixels_of(fitted) * (static_cast<double>(bytes_per_pixel) + kRgbaBytes) + kept);
}

std::uint64_t photo_peak_bytes(const DecodePlan& plan, const PhotoWork& work) noexcept {
  const Size full{plan.width, plan.height};
  const bool fits = needs_fit(full, work.max_dimension);
  const Size fitted = fits ? fit_size(full, work.max_dimension) : full;
  const double pixels = pixels_of(fitted);
  const double photo = pixels * static_cast<double>(plan.bytes_per_pixel);
  const double decoded = static_cast<double>(plan.pixel_bytes);
  const double scale = std::clamp(static_cast<double>(work.mark_scale), 0.0, 1.0);

  const double decode = decoded + static_cast<double>(plan.working_bytes + plan.metadata_bytes) + (fits ? photo : 0.0);
  const double upright = 2.0 * photo;
  const std::optional<unsigned> face_threads = work.finds_faces ? std::optional(work.face_threads) : std::nullopt;
  const double kept = work.finds_faces ? face_search_kept_bytes(fitted, work.face_threads) : 0.0;
  const double faces = work.finds_faces ? photo + pixels + kept : 0.0;  // before the RGBA copy is made
  const double mark = static_cast<double>(marked_photo_bytes(fitted, plan.bytes_per_pixel, face_threads)) +
                      pixels * kMarkBytes * scale * scale;
  const double encode = pixels * (kRgbaBytes + kEncodeBytes) + kept;
  return saturated(std::max({decode, upright, faces, mark, encode}) + kSlackBytes);
}

std::optional<std::string> photo_memory_refusal(const DecodePlan& plan, const PhotoWork& work, std::uint64_t limit) {
  const std::uint64_t peak = photo_peak_bytes(plan, work);
  if (peak <= limit) return std::nullopt;
  return "processing an image of " + size_text(plan.width, plan.height) + " would hold about " +
         std::to_string(peak) + " bytes at once, above the limit of " + std::to_string(limit) +
         " bytes one photo may use";
}

std::uint64_t logo_peak_bytes(const DecodePlan& logo, Size mark, std::uint64_t held, unsigned threads) noexcept {
  const double decoded = static_cast<double>(logo.pixel_bytes);
  const double copy8 = decoded / 2.0;
  const double resize = static_cast<double>(resize_working_bytes({logo.width, logo.height}, mark, 4, threads));
  return saturated(static_cast<double>(held) + decoded + static_cast<double>(logo.working_bytes + logo.metadata_bytes) + copy8 +
                   pixels_of(mark) * kRgbaBytes + resize + kSlackBytes);
}

std::optional<std::string> logo_memory_refusal(const DecodePlan& logo, Size mark, std::uint64_t held, unsigned threads,
                                               std::uint64_t limit) {
  const std::uint64_t peak = logo_peak_bytes(logo, mark, held, threads);
  if (peak <= limit) return std::nullopt;
  return "drawing a logo of " + size_text(logo.width, logo.height) + " at " + size_text(mark.width, mark.height) +
         " would hold about " + std::to_string(peak) + " bytes at once with the photo, above the limit of " +
         std::to_string(limit) + " bytes one photo may use";
}

}  // namespace quillmere::imaging
