#include "publish/folder_listing.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <set>
#include <string_view>

#include "core/ascii.hpp"
#include "core/json/json_array.hpp"
#include "core/os_error.hpp"
#include "core/os_path.hpp"
#include "core/sidecar_names.hpp"
#include "core/utf8.hpp"

namespace quillmere {
namespace {

constexpr std::array<std::string_view, 6> kSupported{"jpg", "jpeg", "png", "tif", "tiff", "webp"};

// Only the six ASCII extensions can ever match, so ASCII lower-casing gives the same matches
// as the full Unicode mapping.
// The text after the last dot, when the name has a dot that is not its first character.
std::optional<std::string_view> extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_supported_image(const std::string& full_path, std::string_view name, const std::set<std::string>& requested) {
  struct stat info {};
  if (::stat(full_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const auto extension = extension_of(name);
  if (!extension || !utf8::is_valid(*extension)) return false;
  const std::string lowered = ascii_lower(*extension);
  // The client's recordings and drawings written beside the photos are never photos.
  return std::ranges::find(kSupported, lowered) != kSupported.end() && requested.contains(lowered) &&
         !is_annotation_media_name(name);
}

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

}  // namespace

Result<std::vector<FolderImage>> list_images(std::string folder, const std::vector<std::string>& extensions) {
  // A text that no path can hold names no folder.
  struct stat info {};
  if (folder.empty() || !os_path(folder) || ::stat(folder.c_str(), &info) != 0 ||
      !S_ISDIR(info.st_mode)) {
    return fail(AppError::at_path(ErrorCode::NotADirectory, utf8::to_valid_lossy(folder)));
  }

  std::set<std::string> requested;
  for (const std::string& extension : extensions) requested.insert(ascii_lower(extension));

  const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) {
    const int error = errno;
    return fail(AppError::at_path(ErrorCode::DirectoryReadFailed, utf8::to_valid_lossy(folder), os_error_text(error)));
  }

  const bool has_separator = folder.back() == '/';
  std::vector<FolderImage> images;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;  // end of listing, or a read error: keep what was found
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string full = folder;
    if (!has_separator) full.push_back('/');
    full.append(name);
    if (!is_supported_image(full, name, requested)) continue;
    images.push_back(FolderImage{utf8::to_valid_lossy(full), utf8::to_valid_lossy(name), std::filesystem::path(full)});
  }

  std::ranges::stable_sort(images, {}, &FolderImage::file_name);
  return images;
}

std::string encode_folder_images(const std::vector<FolderImage>& images) {
  return encode_array(images, [](JsonWriter& w, const FolderImage& image) {
    w.begin_object().key("path").string(image.path).key("fileName").string(image.file_name).end_object();
  });
}

}  // namespace quillmere
