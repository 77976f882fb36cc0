/*
 * Checks the generated embed_fixture table against the files in tests/shell/embed-fixture. Every
 * key must be listed in sorted order and decompress to the file's exact bytes. Identical files
 * must share one stored stream, and an unknown key must read as empty. The index page's digest
 * list must hold one script digest. It is the SHA-256 of bridge_init.js, encoded the way a content
 * security policy source expects it.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "embed_fixture.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kFixture = fs::path(QUILLMERE_SOURCE_DIR) / "tests/shell/embed-fixture";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(EmbeddedTable, HoldsEveryFileSortedCompressedAndOnce) {
  const auto& table = quillmere::generated::embed_fixture();
  std::vector<std::string> keys;
  for (const auto& entry : table.list_assets()) {
    keys.emplace_back(entry.key);
    const auto plain = table.read_asset(entry.key);
    ASSERT_TRUE(plain) << entry.key;
    // substr(1) drops the key's leading '/' so it joins under the fixture directory.
    EXPECT_EQ(std::string(plain->begin(), plain->end()), read_file(kFixture / entry.key.substr(1))) << entry.key;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"/assets/app.js", "/assets/icon-copy.png", "/icon.png", "/index.html"}));
  // Equal contents share one stream.
  EXPECT_EQ(table.find("/icon.png")->stored.data(), table.find("/assets/icon-copy.png")->stored.data());
  EXPECT_FALSE(table.read_asset("/missing.txt"));
}

TEST(EmbeddedTable, PagesAdmitTheBridgeScriptDigest) {
  const auto& table = quillmere::generated::embed_fixture();
  const std::string script = read_file(fs::path(QUILLMERE_SOURCE_DIR) / "src/shell/bridge/bridge_init.js");
  std::unique_ptr<gchar, decltype(&g_free)> hex(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(script.data()), script.size()),
      g_free);
  ASSERT_TRUE(hex);
  guint8 digest[32];
  // GLib gives the digest as 64 hex characters; each pair becomes one of the 32 raw bytes, which
  // are then base64-encoded.
  for (std::size_t i = 0; i < 32; ++i) {
    digest[i] = static_cast<guint8>(std::stoi(std::string(hex.get() + 2 * i, 2), nullptr, 16));
  }
  std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest, sizeof digest), g_free);

  const auto digests = table.digests_for_page("/index.html");
  ASSERT_EQ(digests.size(), 1u);
  EXPECT_EQ(digests[0].kind, quillmere::shell::DigestKind::Script);
  EXPECT_EQ(digests[0].source, "'sha256-" + std::string(base64.get()) + "'");
  // 53 = 8 for "'sha256-" + 44 base64 characters for 32 bytes + 1 for the closing quote.
  EXPECT_EQ(digests[0].source.size(), 53u);
}

}  // namespace
