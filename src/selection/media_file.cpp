/*
 * Gives MediaFile its life cycle: a uniquely named file is created in the media folder, moves hand
 * over the name so one object unlinks it, and destruction removes it.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "selection/annotation_media.hpp"

namespace quillmere::selection {

std::expected<MediaFile, int> MediaFile::create(std::shared_ptr<const MediaFolder> folder) {
  std::string path = (folder->path() / "media-XXXXXX").string();
  // mkostemp replaces the trailing XXXXXX in place, so path then holds the real name.
  UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno);
  return MediaFile(std::move(folder), std::move(path), std::move(fd));
}

MediaFile::MediaFile(MediaFile&& other) noexcept
    : folder_(std::move(other.folder_)), path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}

MediaFile& MediaFile::operator=(MediaFile&& other) noexcept {
  if (this != &other) {
    // The file this object held is unlinked first, so taking another's does not leave it behind.
    remove();
    folder_ = std::move(other.folder_);
    path_ = std::exchange(other.path_, {});
    fd_ = std::move(other.fd_);
  }
  return *this;
}

MediaFile::~MediaFile() { remove(); }

void MediaFile::remove() noexcept {
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

std::expected<UniqueFd, int> MediaFile::open_for_reading() const {
  // O_NOFOLLOW makes the open fail when the name is a symbolic link.
  UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return std::unexpected(errno);
  return fd;
}

}  // namespace quillmere::selection
