#pragma once

#include <cstdint>
#include <span>

#include "imaging/image.hpp"
#include "core/parallel_for.hpp"

namespace quillmere::imaging {

// The eight EXIF orientations, by their tag value: how the stored pixels must be turned to
// stand upright.
enum class Orientation : std::uint8_t {
  Normal = 1,            // as stored
  FlipHorizontal = 2,    // mirrored left to right
  Rotate180 = 3,
  FlipVertical = 4,      // mirrored top to bottom
  Transpose = 5,         // mirrored along the main diagonal
  Rotate90 = 6,          // a quarter turn clockwise
  Transverse = 7,        // mirrored along the other diagonal
  Rotate270 = 8,         // a quarter turn counter-clockwise
};

// Orientation from EXIF data: a TIFF structure ("II*\0" or "MM\0*", IFD0 holding tag 0x0112),
// optionally preceded by the "Exif\0\0" header of a JPEG APP1 segment. Every read is bounds
// checked; anything missing, malformed or out of range gives Normal.
Orientation orientation_from_exif(std::span<const std::uint8_t> exif) noexcept;

// A tag value (1..8) as an orientation; anything else is Normal.
Orientation orientation_from_tag(unsigned value) noexcept;

// The upright image.
Image apply_orientation(Image image, Orientation orientation, Threads threads = {});

}  // namespace quillmere::imaging
