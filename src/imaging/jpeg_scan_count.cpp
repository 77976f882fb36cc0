#include "imaging/jpeg_scan_count.hpp"

#include <unistd.h>

#include <cstring>
#include <vector>

namespace quillmere::imaging {
namespace {

constexpr int kSoi = 0xD8;
constexpr int kEoi = 0xD9;
constexpr int kSos = 0xDA;

// Markers without a length: TEM, RST0 to RST7 and SOI.
bool standalone(int marker) noexcept { return marker == 0x01 || (marker >= 0xD0 && marker <= kSoi); }

// Forward reads of a file by absolute offset, one block at a time; bytes passed over beyond the
// block are never read.
class BlockReader {
 public:
  explicit BlockReader(int fd) : fd_(fd), block_(64 * 1024) {}

  // The next byte, or -1 at the end of the file or on a read error.
  int next() {
    if (at_ == size_ && !fill()) return -1;
    return block_[at_++];
  }

  void skip(std::uint64_t count) {
    const std::size_t left = size_ - at_;
    if (count <= left) {
      at_ += static_cast<std::size_t>(count);
      return;
    }
    end_ += count - left;
    at_ = size_ = 0;
  }

  // Passes over the bytes up to the next 0xFF and that byte; false when the file ends first.
  bool pass_to_ff() {
    for (;;) {
      const auto* found = static_cast<const std::uint8_t*>(std::memchr(block_.data() + at_, 0xFF, size_ - at_));
      if (found != nullptr) {
        at_ = static_cast<std::size_t>(found - block_.data()) + 1;
        return true;
      }
      at_ = size_;
      if (!fill()) return false;
    }
  }

 private:
  bool fill() {
    const ssize_t got = ::pread(fd_, block_.data(), block_.size(), static_cast<off_t>(end_));
    if (got <= 0) return false;
    end_ += static_cast<std::uint64_t>(got);
    at_ = 0;
    size_ = static_cast<std::size_t>(got);
    return true;
  }

  int fd_;
  std::vector<std::uint8_t> block_;
  std::uint64_t end_ = 0;  // the file offset just past the block
  std::size_t at_ = 0;
  std::size_t size_ = 0;
};

// The code of the next marker, or -1 at the end of the file. As the decoder does, bytes up to a
// 0xFF are passed over (entropy-coded data, or stray bytes between segments), fill bytes 0xFF
// are dropped, and 0xFF 0x00 stands for a data byte.
int next_marker(BlockReader& in) {
  for (;;) {
    if (!in.pass_to_ff()) return -1;
    int code = in.next();
    while (code == 0xFF) code = in.next();
    if (code != 0) return code;
  }
}

}  // namespace

std::uint32_t count_jpeg_scans(std::FILE* file, std::uint32_t most) {
  BlockReader in(::fileno(file));
  if (in.next() != 0xFF || in.next() != kSoi) return 0;
  std::uint32_t scans = 0;
  for (;;) {
    const int marker = next_marker(in);
    if (marker < 0 || marker == kEoi) return scans;
    if (standalone(marker)) continue;
    const int high = in.next();
    const int low = in.next();
    if (low < 0) return scans;
    if (marker == kSos && ++scans > most) return scans;
    const int length = high << 8 | low;  // counts its own two bytes
    in.skip(length > 2 ? static_cast<std::uint64_t>(length - 2) : 0);
  }
}

}  // namespace quillmere::imaging
