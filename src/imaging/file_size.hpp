#pragma once

#include <cstdint>
#include <cstdio>

namespace quillmere::imaging {

// The size of the file open as `file`, whatever its position (left as it is); 0 when it cannot
// be told.
std::uint64_t file_size(std::FILE* file) noexcept;

}  // namespace quillmere::imaging
