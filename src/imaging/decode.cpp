/*
 * Opens an image file, picks a decoder by the name's extension and hands it the open file and a
 * memory budget. Afterwards it fills in the full size when the decoder left it unset.
 */
#include "imaging/decode.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/ascii.hpp"
#include "core/os_error.hpp"
#include "core/os_path.hpp"
#include "imaging/codecs.hpp"

namespace quillmere::imaging {
namespace {

enum class Format { Jpeg, Png, Webp, Tiff };

std::expected<Format, std::string> format_of(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  // extension() includes the dot, so a name with no extension or ending in a lone "." (as
  // "photo.") is rejected here.
  if (extension.size() <= 1) return std::unexpected(std::string("unsupported image format: the file name has no extension"));
  const std::string name = ascii_lower(extension.substr(1));
  if (name == "jpg" || name == "jpeg" || name == "jpe" || name == "jfif") return Format::Jpeg;
  if (name == "png") return Format::Png;
  if (name == "webp") return Format::Webp;
  if (name == "tif" || name == "tiff") return Format::Tiff;
  // The message keeps the extension's own case.
  return std::unexpected("unsupported image format: no decoder for the extension \"" + extension.substr(1) + "\"");
}

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

std::expected<DecodedImage, std::string> decode_image_file(const std::string& path, DecodeOptions options) {
  // Each call made without a budget gets a fresh default one.
  MemoryBudget budget;
  return decode_image_file(path, options, budget);
}

std::expected<DecodedImage, std::string> decode_image_file(const std::string& path, DecodeOptions options,
                                                           MemoryBudget& budget) {
  const auto os = os_path(path);
  if (!os) return std::unexpected(os.error());
  // The file is opened before the extension is checked, so a missing file reports the operating
  // system's text even when its extension is unsupported.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(os->c_str(), "rb"));
  if (!file) return std::unexpected(os_error_text(errno));
  const auto format = format_of(path);
  if (!format) return std::unexpected(format.error());
  auto decoded = [&]() -> codecs::DecodeResult {
    switch (*format) {
      case Format::Jpeg: return codecs::decode_jpeg(file.get(), options, budget);
      case Format::Png: return codecs::decode_png(file.get(), budget);
      case Format::Webp: return codecs::decode_webp(file.get(), budget);
      case Format::Tiff: return codecs::decode_tiff(file.get(), path, budget);
    }
    // Reached only for a Format value outside the listed ones.
    return std::unexpected(std::string("unsupported image format"));
  }();
  // A full_width of 0 marks a decoder that set no full size, and the image's own size is then
  // taken as the stored size.
  if (decoded && decoded->full_width == 0) {
    decoded->full_width = decoded->image.width();
    decoded->full_height = decoded->image.height();
  }
  return decoded;
}

}  // namespace quillmere::imaging
