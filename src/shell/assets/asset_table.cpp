/*
 * Reads entries from the embedded asset table. find binary-searches the key-sorted entries, and
 * read_asset decompresses the Brotli stream of the entry found, again on every call.
 * digests_for_page gathers the policy digests that apply to one page.
 */
#include "shell/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace quillmere::shell {
namespace {

struct DecoderFree {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, AssetReadError> brotli_decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  // If the decoder cannot be created, the error reported is still Corrupt.
  if (!decoder) return std::unexpected(AssetReadError::Corrupt);

  std::vector<std::uint8_t> plain;
  // Output is decoded through a 64 KiB scratch buffer and appended to `plain` after each step.
  std::array<std::uint8_t, 65536> chunk{};
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  for (;;) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Appends whatever the step produced, even on the final step or a failing one.
    plain.insert(plain.end(), chunk.data(), next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is not one stream.
      if (available_in != 0) return std::unexpected(AssetReadError::Corrupt);
      return plain;
    }
    // NEEDS_MORE_INPUT also ends here: since all input was handed over at the start, it means the
    // stream is truncated.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::unexpected(AssetReadError::Corrupt);
  }
}

const AssetEntry* AssetTable::find(std::string_view key) const noexcept {
  // Uses lower_bound with a projection on key, which is correct only because the entries are
  // sorted by key in byte order.
  const auto it = std::ranges::lower_bound(entries_, key, {}, &AssetEntry::key);
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

std::expected<std::vector<std::uint8_t>, AssetReadError> AssetTable::read_asset(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return std::unexpected(AssetReadError::NotFound);
  return brotli_decompress(entry->stored);
}

std::vector<PolicyDigest> AssetTable::digests_for_page(std::string_view key) const {
  std::vector<PolicyDigest> digests(global_digests_.begin(), global_digests_.end());
  for (const PageDigests& page : page_digests_) {
    // Every matching page entry is appended, so a page listed twice gets both digest lists.
    if (page.page == key) digests.insert(digests.end(), page.digests.begin(), page.digests.end());
  }
  return digests;
}

}  // namespace quillmere::shell
