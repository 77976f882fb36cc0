#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace quillmere::imaging {

// The data of the first eXIf chunk that follows the image data of the PNG open as `file`, at
// most its first 64 KiB (the orientation sits in the first IFD); empty when there is none.
// libpng reaches such a chunk only by inflating the rest of the compressed stream first: this
// walks over the chunks' headers from the file's start instead, reading nothing else. Moves the
// file's position.
std::vector<std::uint8_t> png_late_exif(std::FILE* file);

}  // namespace quillmere::imaging
