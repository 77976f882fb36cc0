#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

namespace quillmere::imaging {

// The bytes of the tag values stored outside the first directory of the TIFF (classic or
// BigTIFF) open as `file`, of those that lie within the file: what libtiff reads and keeps when
// it opens the file, one copy of every tag, known or not. Tags may point at the same bytes, so
// the sum may exceed the file.
// nullopt when the header or the directory cannot be read (libtiff then reports the fault).
// Leaves the file's position where it was.
std::optional<std::uint64_t> tiff_tag_bytes(std::FILE* file);

}  // namespace quillmere::imaging
