#pragma once

#include <sys/stat.h>

namespace quillmere {

// Whether two status records describe the same file: same device and same inode.
inline bool same_file(const struct stat& a, const struct stat& b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace quillmere
