#include "imaging/jpeg_scan_limits.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quillmere::imaging {
namespace {

constexpr int kSoi = 0xD8;
constexpr int kEoi = 0xD9;
constexpr int kSos = 0xDA;

// Markers without a length: TEM, RST0 to RST7 and SOI.
bool standalone(int marker) noexcept { return marker == 0x01 || (marker >= 0xD0 && marker <= kSoi); }

// SOF0 to SOF15 but DHT, JPG and DAC.
bool start_of_frame(int marker) noexcept {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
bool progressive_frame(int marker) noexcept { return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE; }

// Forward reads of a range of a file by absolute offset, one block at a time; bytes passed over
// beyond the block are never read.
class BlockReader {
 public:
  BlockReader(int fd, std::uint64_t offset, std::uint64_t length)
      : fd_(fd), block_(64 * 1024), end_(offset), limit_(length > UINT64_MAX - offset ? UINT64_MAX : offset + length) {}

  // The next byte, or -1 at the end of the range or on a read error.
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
    end_ = std::min(limit_, end_ + (count - left));
    at_ = size_ = 0;
  }

  // Passes over the bytes up to the next 0xFF and that byte; false when the range ends first.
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

  // The next `count` bytes of a segment, fewer when the range ends first.
  std::vector<std::uint8_t> take(std::size_t count) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);
    for (int byte = 0; bytes.size() < count && (byte = next()) >= 0;) bytes.push_back(static_cast<std::uint8_t>(byte));
    return bytes;
  }

 private:
  bool fill() {
    if (end_ >= limit_) return false;
    const std::uint64_t want = std::min<std::uint64_t>(block_.size(), limit_ - end_);
    const ssize_t got = ::pread(fd_, block_.data(), static_cast<std::size_t>(want), static_cast<off_t>(end_));
    if (got <= 0) return false;
    end_ += static_cast<std::uint64_t>(got);
    at_ = 0;
    size_ = static_cast<std::size_t>(got);
    return true;
  }

  int fd_;
  std::vector<std::uint8_t> block_;
  std::uint64_t end_;    // the file offset just past the block
  std::uint64_t limit_;  // the end of the range
  std::size_t at_ = 0;
  std::size_t size_ = 0;
};

// The code of the next marker, or -1 at the end. As the decoder does, bytes up to a 0xFF are
// passed over (entropy-coded data, or stray bytes between segments), fill bytes 0xFF are
// dropped, and 0xFF 0x00 stands for a data byte.
int next_marker(BlockReader& in) {
  for (;;) {
    if (!in.pass_to_ff()) return -1;
    int code = in.next();
    while (code == 0xFF) code = in.next();
    if (code != 0) return code;
  }
}

// The frame of an SOF segment's data: precision, height, width, then id, sampling and table
// of each component.
JpegFrame frame_of(const std::vector<std::uint8_t>& data, bool progressive) {
  JpegFrame frame;
  frame.progressive = progressive;
  if (data.size() < 6) return frame;
  frame.height = std::uint32_t{data[1]} << 8 | data[2];
  frame.width = std::uint32_t{data[3]} << 8 | data[4];
  for (std::size_t at = 6; at + 3 <= data.size() && frame.components.size() < data[5]; at += 3) {
    frame.components.push_back({data[at], static_cast<std::uint8_t>(data[at + 1] >> 4),
                                static_cast<std::uint8_t>(data[at + 1] & 0x0F)});
  }
  return frame;
}

// The blocks an SOS segment's components cover; its first byte is their count, then id and
// tables of each.
std::uint64_t scan_blocks(const JpegFrame& frame, const std::vector<std::uint8_t>& data) {
  std::uint64_t blocks = 0;
  for (std::size_t at = 1; at + 2 <= data.size() && (at - 1) / 2 < data[0]; at += 2) {
    const auto found = std::find_if(frame.components.begin(), frame.components.end(),
                                    [&](const JpegComponent& c) { return c.id == data[at]; });
    if (found != frame.components.end()) blocks += jpeg_component_blocks(frame, *found);
  }
  return blocks;
}

bool past_limits(const JpegScanWork& work, std::uint64_t image_blocks) noexcept {
  return work.scans > kMaxJpegScans || work.scanned_blocks > kMaxJpegPasses * image_blocks;
}

}  // namespace

JpegScanWork read_jpeg_scan_work(int fd, std::uint64_t offset, std::uint64_t length) {
  BlockReader in(fd, offset, length);
  JpegScanWork work;
  if (in.next() != 0xFF || in.next() != kSoi) return work;
  std::uint64_t image_blocks = 0;
  for (;;) {
    const int marker = next_marker(in);
    if (marker < 0 || marker == kEoi) return work;
    if (standalone(marker)) continue;
    const int high = in.next();
    const int low = in.next();
    if (low < 0) return work;
    const int length_field = high << 8 | low;  // counts its own two bytes
    const std::uint64_t data_bytes = length_field > 2 ? static_cast<std::uint64_t>(length_field - 2) : 0;
    if (start_of_frame(marker) && !work.frame) {
      work.frame = frame_of(in.take(static_cast<std::size_t>(data_bytes)), progressive_frame(marker));
      image_blocks = jpeg_frame_blocks(*work.frame);
    } else if (marker == kSos) {
      const std::vector<std::uint8_t> data = in.take(static_cast<std::size_t>(data_bytes));
      if (work.frame) {
        if (work.scans == 0) {
          work.multiple_scans = work.frame->progressive || data.empty() || data[0] < work.frame->components.size();
        }
        work.scanned_blocks += scan_blocks(*work.frame, data);
      }
      ++work.scans;
      if (past_limits(work, image_blocks)) return work;
    } else {
      in.skip(data_bytes);
    }
  }
}

std::optional<std::string> jpeg_scan_refusal(const JpegScanWork& work) {
  if (work.scans > kMaxJpegScans) return "the JPEG has more than 100 scans, more than any encoder writes";
  if (work.frame && work.scanned_blocks > kMaxJpegPasses * jpeg_frame_blocks(*work.frame)) {
    return "the JPEG's scans pass over its image more than 12 times, more than any encoder writes";
  }
  return std::nullopt;
}

}  // namespace quillmere::imaging
