/*
 * Asks fstat about the stream's descriptor; a failure or a non-positive size yields 0.
 */
#include "imaging/file_size.hpp"

#include <sys/stat.h>

namespace quillmere::imaging {

std::uint64_t file_size(std::FILE* file) noexcept {
  struct stat facts {};
  return ::fstat(::fileno(file), &facts) == 0 && facts.st_size > 0 ? static_cast<std::uint64_t>(facts.st_size) : 0;
}

}  // namespace quillmere::imaging
