#include "imaging/photo_pipeline.hpp"

#include <exception>
#include <optional>
#include <thread>

#include "imaging/decode.hpp"
#include "imaging/orientation.hpp"
#include "imaging/resample.hpp"
#include "imaging/watermark.hpp"

namespace quillmere::imaging {

Result<std::vector<std::uint8_t>> encode_jpeg(const Raster8& rgba, const std::string& path) {
  auto bytes = encode_jpeg_rgba(rgba, kJpegQuality);
  if (!bytes) return fail(AppError::at_path(ErrorCode::ImageEncodeFailed, path, bytes.error()));
  return std::move(*bytes);
}

namespace {

// The upright photo fitted within `limit`, by the rule of fit_size applied to its full size
// (a decoder may have handed back a reduced image that is still at least as large).
Image fitted_photo(DecodedImage decoded, std::uint32_t limit, Threads threads) {
  const bool swaps = decoded.orientation == Orientation::Transpose || decoded.orientation == Orientation::Rotate90 ||
                     decoded.orientation == Orientation::Transverse || decoded.orientation == Orientation::Rotate270;
  const Size full = swaps ? Size{decoded.full_height, decoded.full_width} : Size{decoded.full_width, decoded.full_height};
  Image upright = apply_orientation(std::move(decoded.image), decoded.orientation, threads);
  if (!needs_fit(full, limit)) return upright;
  return resize_lanczos3(upright, fit_size(full, limit), threads);
}

}  // namespace

Result<ProcessedPhoto> process_photo(const std::string& path, const WatermarkPreset& preset, AutoPlacer* placer,
                                     PipelineOptions options) {
  auto decoded = decode_image_file(path, {.fit_limit = preset.max_dimension});
  if (!decoded) return fail(AppError::at_path(ErrorCode::ImageDecodeFailed, path, decoded.error()));
  Image fitted = fitted_photo(std::move(*decoded), preset.max_dimension, options.threads);

  auto watermarked = apply_watermark(fitted, preset, placer, options.threads);
  if (!watermarked) return fail(std::move(watermarked.error()));
  fitted = Image();  // no longer needed

  // The photo is encoded on a helper thread while the thumbnail is fitted and encoded. An
  // exception there (out of memory) is carried over to this thread instead of ending the process.
  std::optional<Result<std::vector<std::uint8_t>>> photo;
  std::exception_ptr encoder_failure;
  Result<std::vector<std::uint8_t>> thumbnail;
  {
    std::jthread encoder([&] {
      try {
        photo = encode_jpeg(*watermarked, path);
      } catch (...) {
        encoder_failure = std::current_exception();
      }
    });
    const Size size{watermarked->width(), watermarked->height()};
    const bool reduce = needs_fit(size, kThumbnailMaxSide);
    const Raster8 small =
        reduce ? resize_lanczos3(*watermarked, fit_size(size, kThumbnailMaxSide), options.threads) : Raster8();
    thumbnail = encode_jpeg(reduce ? small : *watermarked, path);
  }
  if (encoder_failure) std::rethrow_exception(encoder_failure);
  if (!*photo) return fail(std::move(photo->error()));
  if (!thumbnail) return fail(std::move(thumbnail.error()));
  ProcessedPhoto result;
  result.photo = std::move(**photo);
  result.thumbnail = std::move(*thumbnail);
  return result;
}

}  // namespace quillmere::imaging
