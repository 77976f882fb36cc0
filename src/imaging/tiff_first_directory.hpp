#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>
#include <vector>

namespace quillmere::imaging {

// A strip or tile array of the first directory: its entries and their width in the file.
struct TiffStrileArray {
  std::uint64_t entries = 0;
  std::uint64_t entry_bytes = 0;
  std::uint64_t in_file = 0;  // of its entries' bytes, those that lie within the file (or the entry)
};

// The first directory of a TIFF (classic or BigTIFF, either byte order), as the decoder hands it
// to libtiff: only the entries decoding reads (image layout, compression and its tables, colour
// interpretation, orientation, strip and tile arrays). Every other tag, whatever it holds, is left
// in the file unread.
struct TiffFirstDirectory {
  // The kept entries as a directory of its own, to be read in place of the file's bytes from
  // `at` on; empty when the file's directory is read as it is (nothing to leave out).
  std::vector<std::uint8_t> kept;
  std::uint64_t at = 0;
  // What libtiff holds at most while it reads the kept tags' values besides the strip and tile
  // arrays.
  std::uint64_t tag_bytes = 0;
  // The image's size and samples a pixel from the directory, 0 when it gives none.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t samples = 0;
  // The offsets and byte counts arrays (the larger of strips' and tiles').
  TiffStrileArray offsets;
  TiffStrileArray byte_counts;
  // The strip or tile byte counts added up, each clamped to what lies within the file (the
  // larger sum of strips' and tiles'). Above the file's size, blocks share bytes.
  std::uint64_t block_bytes = 0;
};

// The first directory of the TIFF open as `file`. Refused from it: a directory that overlaps
// the header, and strips or tiles that hold more than the file (they share bytes, read again
// for each). A header or directory libtiff refuses before it reads any value (damaged, cut
// short, too many entries) gives an empty directory: libtiff reads the file as it is and
// reports the fault. Leaves the file's position where it was; reads the arrays of offsets and
// byte counts once, through a buffer.
std::expected<TiffFirstDirectory, std::string> read_tiff_first_directory(std::FILE* file);

// The bytes libtiff allocates at most while it reads a tag value or a raw strip or tile of
// `bytes`, of which `available` lie within the file: it grows its buffer in steps of 1, 10, 100 and 1000 MiB until the value
// is read or a read falls short, each step a reallocation holding the old buffer and the new.
std::uint64_t tiff_read_growth_bytes(std::uint64_t bytes, std::uint64_t available) noexcept;

// What libtiff holds at most of the strip and tile arrays of `directory` when the image has
// `blocks` strips or tiles (0: as many as the arrays have entries): each array read as stored,
// then widened to 8 bytes an entry, the offsets kept while the byte counts are read.
std::uint64_t tiff_strile_array_bytes(const TiffFirstDirectory& directory, std::uint64_t blocks) noexcept;

}  // namespace quillmere::imaging
