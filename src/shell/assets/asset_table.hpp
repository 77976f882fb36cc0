#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace quillmere::shell {

// One file of the web UI: its URL path ("/index.html") and its bytes as one Brotli stream.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> stored;
};

enum class DigestKind : std::uint8_t { Script = 0, Style = 1 };

// A source expression added to the security policy of HTML pages, such as "'sha256-...'".
struct PolicyDigest {
  DigestKind kind;
  std::string_view source;
};

struct PageDigests {
  std::string_view page;
  std::span<const PolicyDigest> digests;
};

enum class AssetReadError : std::uint8_t { NotFound, Corrupt };

// The embedded web UI: a constant table generated at build time. Entries are sorted by key
// (byte order), which is also the table order.
class AssetTable {
 public:
  constexpr AssetTable(std::span<const AssetEntry> entries, std::span<const PolicyDigest> global_digests,
                       std::span<const PageDigests> page_digests) noexcept
      : entries_(entries), global_digests_(global_digests), page_digests_(page_digests) {}

  // The plain bytes of the entry, decompressed on every call.
  std::expected<std::vector<std::uint8_t>, AssetReadError> read_asset(std::string_view key) const;

  std::span<const AssetEntry> list_assets() const noexcept { return entries_; }

  // The global digests, then those listed for this page (none when the page is not listed).
  std::vector<PolicyDigest> digests_for_page(std::string_view key) const;

  const AssetEntry* find(std::string_view key) const noexcept;

 private:
  std::span<const AssetEntry> entries_;
  std::span<const PolicyDigest> global_digests_;
  std::span<const PageDigests> page_digests_;
};

// Decompresses one complete Brotli stream; nothing when the stream is invalid or truncated.
std::expected<std::vector<std::uint8_t>, AssetReadError> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace quillmere::shell
