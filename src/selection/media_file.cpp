#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "selection/annotation_media.hpp"

namespace quillmere::selection {
namespace {

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

std::expected<MediaFile, int> MediaFile::create() {
  const std::string folder = temporary_folder();
  UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid()) return MediaFile(std::move(fd));
  // File systems without unnamed files: a named one, unlinked at once.
  std::string name = folder + "/.quillmere-media-XXXXXX";
  fd = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno);
  ::unlink(name.c_str());
  return MediaFile(std::move(fd));
}

}  // namespace quillmere::selection
