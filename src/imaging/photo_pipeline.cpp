#include "imaging/photo_pipeline.hpp"

#include <algorithm>
#include <chrono>
#include <expected>
#include <functional>
#include <optional>

#include "imaging/decode.hpp"
#include "imaging/orientation.hpp"
#include "imaging/resample.hpp"
#include "imaging/streaming_fit.hpp"
#include "imaging/watermark.hpp"

namespace quillmere::imaging {

Result<std::vector<std::uint8_t>> encode_jpeg(const Raster8& rgba, const std::string& path) {
  auto bytes = encode_jpeg_rgba(rgba, kJpegQuality);
  if (!bytes) return fail(AppError::at_path(ErrorCode::ImageEncodeFailed, path, bytes.error()));
  return std::move(*bytes);
}

namespace {

// Runs `step`, adding its wall time to *slot when there is one.
template <typename Step>
decltype(auto) timed(double* slot, Step&& step) {
  const auto start = std::chrono::steady_clock::now();
  struct Stop {
    double* slot;
    std::chrono::steady_clock::time_point start;
    ~Stop() {
      if (slot != nullptr) *slot += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  } stop{slot, start};
  return step();
}

double* slot(StageTimes* times, double StageTimes::*member) { return times != nullptr ? &(times->*member) : nullptr; }

// The upright photo fitted within `limit`, by the rule of fit_size applied to its full upright
// size. The fit is made on the stored image, which a decoder may have reduced (its pixels then
// stand for full / reduction source pixels), and the small result is turned upright. `streamed`
// is the stored image already fitted while it was decoded, when it was. The fitted copy is never
// larger than the decoded image: a decoder's reduction leaves at least twice the fitted size.
Image fitted_photo(DecodedImage decoded, std::optional<Image> streamed, std::uint32_t limit,
                   PipelineOptions options) {
  const Threads threads = options.threads;
  const Size full{decoded.full_width, decoded.full_height};
  Image small;
  if (streamed) {
    small = std::move(*streamed);
  } else if (!needs_fit(full, limit)) {
    small = std::move(decoded.image);
  } else {
    // fit_size treats both axes alike, so the stored image fits to the stored fitted size.
    const Size stored = fit_size(full, limit);
    const double reduction = decoded.reduction;
    const Extent extent{full.width / reduction, full.height / reduction};
    small = timed(slot(options.times, &StageTimes::fit),
                  [&] { return resize_lanczos3(decoded.image, stored, threads, extent); });
  }
  decoded.image = Image();
  return timed(slot(options.times, &StageTimes::orient),
               [&] { return apply_orientation(std::move(small), decoded.orientation, threads); });
}

// The placer studies the photo only for position `auto`.
PhotoWork work_of(const WatermarkPreset& preset, const AutoPlacer* placer) {
  return {preset.max_dimension, clamp_unit(preset.scale), preset.position == WatermarkPosition::Auto ? placer : nullptr};
}

// What the decoder learns from the header of the image at `path`, read with nothing decoded.
std::expected<DecodePlan, std::string> header_plan(const std::string& path, std::uint32_t fit_limit,
                                                   std::uint64_t decoder_limit) {
  std::optional<DecodePlan> seen;
  MemoryBudget budget(decoder_limit, [&](const DecodePlan& plan) {
    seen = plan;
    return std::optional<std::string>("stopped after the header");
  });
  auto decoded = decode_image_file(path, {.fit_limit = fit_limit, .listener = nullptr}, budget);
  if (seen) return *seen;
  return std::unexpected(decoded ? std::string("no header read") : std::move(decoded.error()));
}

// The logo drawn on a photo, as far as the photo's and the logo's headers tell: what the photo
// holds while its mark is drawn, and the mark on the photo's box. The photo's orientation may
// be known only once it is decoded, and a quarter turn swaps the box's sides: the mark is
// worked out both ways.
struct LogoOnPhoto {
  std::uint64_t held = 0;
  Size stored;  // the mark on the photo as stored
  Size turned;  // on the photo turned a quarter

  // The smaller mark, whose peak is the smaller, and the larger.
  Size least() const noexcept { return pixels(stored) <= pixels(turned) ? stored : turned; }
  Size most() const noexcept { return pixels(stored) <= pixels(turned) ? turned : stored; }

 private:
  static std::uint64_t pixels(Size size) noexcept { return std::uint64_t{size.width} * size.height; }
};

// With what the work's placer keeps once it has studied the photo.
LogoOnPhoto logo_on_photo(const DecodePlan& photo, const DecodePlan& logo, const WatermarkPreset& preset,
                          const PhotoWork& work) {
  const Size fitted = fit_size({photo.width, photo.height}, preset.max_dimension);
  const auto mark_on = [&](std::uint32_t width, std::uint32_t height) {
    return logo_size(logo.width, logo.height, mark_box(preset.scale, width, height));
  };
  const std::uint64_t kept = work.placer != nullptr ? work.placer->memory(fitted.width, fitted.height).kept : 0;
  return {marked_photo_bytes(fitted, photo.bytes_per_pixel, kept), mark_on(fitted.width, fitted.height),
          mark_on(fitted.height, fitted.width)};
}

// Checked from the photo's header once the photo's own checks have passed, before it is
// decoded: an error ends the photo with it.
using BeforeDecode = std::function<std::optional<AppError>(const DecodePlan&)>;

// The refusal of the preset's logo when it cannot be drawn beside the photo of `photo` within
// the options' photo_limit whichever way the photo turns, from the logo's header. A logo
// whose header cannot be read is left to its decode, which reports it after the photo's.
std::optional<AppError> logo_refusal(const DecodePlan& photo, const WatermarkPreset& preset, const PhotoWork& work,
                                     const PipelineOptions& options) {
  const std::string& logo_path = preset.content.value;
  const auto logo = header_plan(logo_path, 0, kMaxDecodeBytes);
  if (!logo) return std::nullopt;
  const LogoOnPhoto on = logo_on_photo(photo, *logo, preset, work);
  auto refusal = logo_memory_refusal(*logo, on.least(), on.held, options.photo_limit);
  if (!refusal) return std::nullopt;
  return AppError::at_path(ErrorCode::LogoUnreadable, logo_path, std::move(*refusal));
}

Result<Image> decode_and_fit(const std::string& path, PhotoWork work, PipelineOptions options,
                             const BeforeDecode& before_decode = {}) {
  const std::uint32_t limit = work.max_dimension;
  std::optional<AppError> stopped;
  MemoryBudget budget(options.decoder_limit, [&](const DecodePlan& plan) -> std::optional<std::string> {
    if (auto refusal = photo_memory_refusal(plan, work, options.photo_limit)) return refusal;
    if (before_decode) stopped = before_decode(plan);
    if (stopped) return stopped->detail();
    return std::nullopt;
  });
  StreamingFit streaming(limit, options.threads);
  auto decoded = timed(slot(options.times, &StageTimes::decode), [&] {
    return decode_image_file(path, {.fit_limit = limit, .listener = &streaming}, budget);
  });
  if (stopped) return fail(std::move(*stopped));
  if (!decoded) return fail(AppError::at_path(ErrorCode::ImageDecodeFailed, path, decoded.error()));
  if (options.times != nullptr) {
    // The decoder's end waited for the rest of the fit that ran beside it.
    options.times->decode -= streaming.tail_ms();
    options.times->fit += streaming.tail_ms();
  }
  return fitted_photo(std::move(*decoded), streaming.take(), limit, options);
}

}  // namespace

Result<Image> upright_fitted_photo(const std::string& path, std::uint32_t max_dimension, PipelineOptions options) {
  return decode_and_fit(path, {.max_dimension = max_dimension, .mark_scale = 0.0F}, options);
}

Result<std::uint64_t> estimated_peak_bytes(const std::string& path, const WatermarkPreset& preset,
                                           const AutoPlacer* placer, PipelineOptions options) {
  const auto plan = header_plan(path, preset.max_dimension, options.decoder_limit);
  if (!plan) return fail(AppError::at_path(ErrorCode::ImageDecodeFailed, path, plan.error()));
  const PhotoWork work = work_of(preset, placer);
  const std::uint64_t photo = photo_peak_bytes(*plan, work);
  if (preset.content.kind != WatermarkContent::Kind::Logo) return photo;
  const std::string& logo_path = preset.content.value;
  const auto logo = header_plan(logo_path, 0, kMaxDecodeBytes);
  if (!logo) return fail(AppError::at_path(ErrorCode::LogoUnreadable, logo_path, logo.error()));
  const LogoOnPhoto on = logo_on_photo(*plan, *logo, preset, work);
  return std::max(photo, logo_peak_bytes(*logo, on.most(), on.held));
}

Result<ProcessedPhoto> process_photo(const std::string& path, const WatermarkPreset& preset, AutoPlacer* placer,
                                     PipelineOptions options) {
  const PhotoWork work = work_of(preset, placer);
  BeforeDecode logo_check;
  if (preset.content.kind == WatermarkContent::Kind::Logo) {
    logo_check = [&](const DecodePlan& plan) { return logo_refusal(plan, preset, work, options); };
  }
  auto fitted = decode_and_fit(path, work, options, logo_check);
  if (!fitted) return fail(std::move(fitted.error()));

  auto watermarked = timed(slot(options.times, &StageTimes::mark), [&] {
    return apply_watermark(*fitted, preset, placer, options.threads, options.photo_limit);
  });
  if (!watermarked) return fail(std::move(watermarked.error()));
  *fitted = Image();  // no longer needed

  // The photo is encoded while the thumbnail is fitted and encoded.
  Result<std::vector<std::uint8_t>> photo;
  Result<std::vector<std::uint8_t>> thumbnail;
  parallel_for(2, Threads{2, options.threads.pool}, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t job = begin; job < end; ++job) {
      if (job == 0) {
        photo = timed(slot(options.times, &StageTimes::encode), [&] { return encode_jpeg(*watermarked, path); });
        continue;
      }
      thumbnail = timed(slot(options.times, &StageTimes::thumbnail), [&] {
        const Size size{watermarked->width(), watermarked->height()};
        const bool reduce = needs_fit(size, kThumbnailMaxSide);
        const Raster8 small =
            reduce ? resize_lanczos3(*watermarked, fit_size(size, kThumbnailMaxSide), options.threads) : Raster8();
        return encode_jpeg(reduce ? small : *watermarked, path);
      });
    }
  });
  if (!photo) return fail(std::move(photo.error()));
  if (!thumbnail) return fail(std::move(thumbnail.error()));
  return ProcessedPhoto{std::move(*photo), std::move(*thumbnail)};
}

}  // namespace quillmere::imaging
