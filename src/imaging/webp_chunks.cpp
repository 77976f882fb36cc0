#include "imaging/webp_chunks.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

namespace quillmere::imaging {
namespace {

constexpr std::size_t kRiffHeader = 12;  // "RIFF", size, "WEBP"
constexpr std::size_t kChunkHeader = 8;  // four-character code, size
constexpr std::uint8_t kIccFlag = 0x20;
constexpr std::uint8_t kExifFlag = 0x08;
constexpr std::uint8_t kXmpFlag = 0x04;

std::uint32_t le32(const std::uint8_t* bytes) noexcept {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8U | std::uint32_t{bytes[2]} << 16U |
         std::uint32_t{bytes[3]} << 24U;
}

void put_le32(std::uint8_t* bytes, std::uint32_t value) noexcept {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct Chunk {
  std::size_t offset = 0;  // of its header
  std::size_t size = 0;    // of its data, without the padding byte
  std::size_t end = 0;     // past its padding
  bool is(const std::uint8_t* file, const char* code) const noexcept { return std::memcmp(file + offset, code, 4) == 0; }
};

// The top-level chunks of a RIFF WebP, in order, within the size the RIFF header gives.
class ChunkWalk {
 public:
  explicit ChunkWalk(std::span<const std::uint8_t> file) noexcept : file_(file) {
    if (file.size() < kRiffHeader || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WEBP", 4) != 0) {
      malformed_ = true;
      return;
    }
    const std::uint64_t riff_end = std::uint64_t{le32(file.data() + 4)} + 8;
    end_ = riff_end < file.size() ? static_cast<std::size_t>(riff_end) : file.size();
  }

  // The next chunk, or nullopt at the end or at a chunk that runs past it (then malformed()).
  std::optional<Chunk> next() noexcept {
    if (malformed_ || at_ == end_) return std::nullopt;
    if (end_ - at_ < kChunkHeader) return fail();
    const std::size_t size = le32(file_.data() + at_ + 4);
    const std::size_t padded = size + (size & 1U);
    if (end_ - at_ - kChunkHeader < padded) {
      // The last chunk may lack its padding byte.
      if (end_ - at_ - kChunkHeader != size) return fail();
    }
    const Chunk chunk{at_, size, std::min(end_, at_ + kChunkHeader + padded)};
    at_ = chunk.end;
    return chunk;
  }

  bool malformed() const noexcept { return malformed_; }

 private:
  std::nullopt_t fail() noexcept {
    malformed_ = true;
    return std::nullopt;
  }

  std::span<const std::uint8_t> file_;
  std::size_t at_ = kRiffHeader;
  std::size_t end_ = kRiffHeader;
  bool malformed_ = false;
};

}  // namespace

std::span<const std::uint8_t> webp_exif(std::span<const std::uint8_t> file) noexcept {
  ChunkWalk walk(file);
  const auto first = walk.next();
  if (!first || !first->is(file.data(), "VP8X") || first->size < 1) return {};
  if ((file[first->offset + kChunkHeader] & kExifFlag) == 0) return {};
  while (const auto chunk = walk.next()) {
    if (chunk->is(file.data(), "EXIF")) return file.subspan(chunk->offset + kChunkHeader, chunk->size);
  }
  return {};
}

void webp_keep_first_frame(std::vector<std::uint8_t>& file) noexcept {
  const auto kept = [&](const Chunk& chunk, bool frame_kept) {
    return chunk.is(file.data(), "VP8X") || chunk.is(file.data(), "ANIM") ||
           (!frame_kept && chunk.is(file.data(), "ANMF"));
  };
  // First a walk that changes nothing: a malformed file is left for libwebp to refuse.
  ChunkWalk check(file);
  bool frame_found = false;
  bool starts_with_vp8x = false;
  for (bool first = true; const auto chunk = check.next(); first = false) {
    if (first) starts_with_vp8x = chunk->is(file.data(), "VP8X");
    frame_found = frame_found || chunk->is(file.data(), "ANMF");
  }
  if (check.malformed() || !starts_with_vp8x || !frame_found) return;

  // Kept chunks move down over the dropped ones. A move ends where the walk's next chunk
  // begins, so no header is written over before it is read.
  ChunkWalk walk(file);
  std::size_t kept_end = kRiffHeader;
  bool frame_kept = false;
  while (const auto chunk = walk.next()) {
    if (!kept(*chunk, frame_kept)) continue;
    frame_kept = frame_kept || chunk->is(file.data(), "ANMF");
    const std::size_t length = chunk->end - chunk->offset;
    std::memmove(file.data() + kept_end, file.data() + chunk->offset, length);
    kept_end += length;
  }
  file.resize(kept_end);
  put_le32(file.data() + 4, static_cast<std::uint32_t>(kept_end - 8));
  file[kRiffHeader + kChunkHeader] &= static_cast<std::uint8_t>(~(kIccFlag | kExifFlag | kXmpFlag));
}

}  // namespace quillmere::imaging
