#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records/watermark_preset.hpp"
#include "core/result.hpp"
#include "imaging/encode.hpp"
#include "imaging/image.hpp"
#include "core/parallel_for.hpp"
#include "imaging/memory_budget.hpp"
#include "imaging/mark_placement.hpp"
#include "imaging/photo_memory.hpp"

namespace quillmere::imaging {

inline constexpr std::uint32_t kThumbnailMaxSide = 480;

// The two JPEGs uploaded for one photo.
struct ProcessedPhoto {
  std::vector<std::uint8_t> photo;      // the watermarked photo, fitted to maxDimension
  std::vector<std::uint8_t> thumbnail;  // the watermarked photo fitted to 480 pixels
};

// Wall milliseconds of each stage of one photo (the photo's encoding and the thumbnail run
// side by side), for benchmarks.
struct StageTimes {
  double decode = 0.0;
  double fit = 0.0;
  double orient = 0.0;
  double mark = 0.0;
  double encode = 0.0;
  double thumbnail = 0.0;
};

struct PipelineOptions {
  Threads threads;               // threads one photo may use (face detection too); the result never depends on it
  StageTimes* times = nullptr;   // filled in when given
  // The ceiling of the photo's decoded size (its MemoryBudget), whatever size it is decoded at.
  std::uint64_t decoder_limit = kMaxDecodeBytes;
  // What the whole photo may hold at once (photo_peak_bytes; with a logo, logo_peak_bytes
  // too), checked before decoding.
  std::uint64_t photo_limit = kMaxPhotoBytes;
};

// One source photo to its published JPEGs: decode (decoder by extension), turn upright by its
// EXIF orientation, fit within maxDimension (0: keep the size; never enlarged), watermark
// (apply_watermark, with the placer for `auto`; nullptr for none), encode at quality 90, then
// fit the watermarked photo within 480 for the thumbnail and encode it. The file is only read.
// Errors: imageDecodeFailed (path; OS or decoder text, or the refusal of a photo above either
// limit of the options, before it is decoded), logoUnreadable (the logo's path) for a logo
// whose header shows it cannot be drawn beside the photo within photo_limit, refused from the
// photo's header before the photo is decoded, the watermark's errors unchanged,
// imageEncodeFailed (path; encoder text, e.g. for a side above 65500).
Result<ProcessedPhoto> process_photo(const std::string& path, const WatermarkPreset& preset, AutoPlacer* placer,
                                     PipelineOptions options = {});

// The first steps of process_photo: the photo decoded, fitted within max_dimension and
// turned upright, with the same errors.
Result<Image> upright_fitted_photo(const std::string& path, std::uint32_t max_dimension, PipelineOptions options = {});

// For benchmarks: the most process_photo is estimated to hold at once for this photo and
// preset (the larger of photo_peak_bytes and, with a logo, logo_peak_bytes beside the marked
// photo, at the larger of its marks on the photo either way up), from the headers of the photo
// and the logo alone, with what `placer` states it holds.
// Errors: imageDecodeFailed or logoUnreadable when a header cannot be read or is refused by
// its decoder's limit.
Result<std::uint64_t> estimated_peak_bytes(const std::string& path, const WatermarkPreset& preset,
                                           const AutoPlacer* placer, PipelineOptions options = {});

// The JPEG of an RGBA image, or imageEncodeFailed for `path`.
Result<std::vector<std::uint8_t>> encode_jpeg(const Raster8& rgba, const std::string& path);

}  // namespace quillmere::imaging
