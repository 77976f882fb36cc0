/*
 * Tests how a request URL is turned into a served asset. Each test builds a small table of
 * Brotli-compressed files with the fixture's script digest for all pages and a style digest for
 * one page. It then checks the chosen key, status, content type, decompressed body and content
 * security policy that resolve_asset_request returns. Non-page assets get no policy. A missing
 * index or a stream that does not decompress gives status 500.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/assets/asset_request.hpp"
#include "shell/config/content_security_policy.hpp"

namespace {

using quillmere::shell::AssetEntry;
using quillmere::shell::AssetTable;
using quillmere::shell::DigestKind;
using quillmere::shell::PageDigests;
using quillmere::shell::PolicyDigest;
using quillmere::shell::resolve_asset_request;

// Compresses text the way the generated table stores it, so resolved bodies can be compared with
// the plain constants.
std::vector<std::uint8_t> compress(std::string_view plain) {
  // The buffer is the encoder's worst-case bound plus a little slack; `size` goes in as the
  // capacity and comes back as the bytes written.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
  // Trims the worst-case buffer to the real stream length, so the stream ends exactly where the
  // decoder expects.
  out.resize(size);
  return out;
}

const std::string kIndex = "<!doctype html><html><head><title>Q</title></head><body></body></html>";
const std::string kAbout = "<!DOCTYPE html><p>about</p>";
const std::string kDocsIndex = "<html><body>docs</body></html>";
const std::string kFragment = "<p class=\"license-count\">2 packages</p>";
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a png";
// The script's text contains an HTML tag, yet it must still be served as text/javascript, so the
// type follows the key and not the bytes.
const std::string kScript = "export const x = '<html>';";
const std::string kStyle = "body { color: red; }";
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>";

// A script digest that every page's policy receives.
constexpr PolicyDigest kGlobal[] = {{DigestKind::Script, "'sha256-AAAA'"}};
// A style digest that only /about.html adds to its policy.
constexpr PolicyDigest kAboutDigests[] = {{DigestKind::Style, "'sha256-BBBB'"}};

// A table like the generated one: sorted keys, one stream shared by the two icons.
struct Fixture {
  // Both icon keys point at the single `png` vector, so they share one stored stream.
  std::vector<std::uint8_t> index = compress(kIndex), about = compress(kAbout), docs = compress(kDocsIndex),
                            fragment = compress(kFragment), png = compress(kPng), script = compress(kScript),
                            style = compress(kStyle), svg = compress(kSvg);
  std::vector<AssetEntry> entries{
      {"/about.html", about},          {"/assets/app-icon.png", png}, {"/assets/app.css", style},
      {"/assets/app.js", script},      {"/assets/logo.svg", svg},     {"/docs/index.html", docs},
      {"/favicon.png", png},           {"/index.html", index},        {"/licenses-block.html", fragment},
  };
  // /index.html is listed with no digests of its own, while /docs/index.html is not listed at all;
  // both must end up with only the global digest.
  std::vector<PageDigests> pages{{"/about.html", kAboutDigests}, {"/index.html", {}}};
  AssetTable table{entries, kGlobal, pages};
};

// Examples: "/about" gains ".html"; "/docs" gains "/index.html"; an unknown path, even one ending
// in ".png", falls back to /index.html. In "/assets/app%2Ejs", %2E decodes to "." before lookup.
// The query and fragment are dropped, and in "#x?y" the "?" sits inside the fragment. "/%E9t%C3"
// also falls back to the index.
TEST(AssetRequest, ResolvesPathsWithFallbacksTypesAndPolicy) {
  Fixture f;
  const struct {
    const char* url;
    const char* key;
    const char* type;
    bool policy;
  } cases[] = {
      {"quillmere://localhost/", "/index.html", "text/html", true},
      {"quillmere://localhost", "/index.html", "text/html", true},
      {"", "/index.html", "text/html", true},
      {"/index.html?lang=fr#top", "/index.html", "text/html", true},
      {"quillmere://localhost/index.html#x?y", "/index.html", "text/html", true},
      {"/about", "/about.html", "text/html", true},
      {"/about/", "/about.html", "text/html", true},
      {"/docs", "/docs/index.html", "text/html", true},
      {"/no/such/page", "/index.html", "text/html", true},
      {"/missing.png", "/index.html", "text/html", true},
      {"/assets/app%2Ejs", "/assets/app.js", "text/javascript", false},
      {"/assets/app.js?v=2", "/assets/app.js", "text/javascript", false},
      {"/assets/app.css", "/assets/app.css", "text/css", false},
      {"/favicon.png", "/favicon.png", "image/png", false},
      {"/assets/logo.svg", "/assets/logo.svg", "image/svg+xml", false},
      {"/licenses-block.html", "/licenses-block.html", "text/html", true},
      {"/%E9t%C3", "/index.html", "text/html", true},
  };
  for (const auto& c : cases) {
    const auto response = resolve_asset_request(f.table, c.url);
    EXPECT_EQ(response.status, 200) << c.url;
    EXPECT_EQ(response.key, c.key) << c.url;
    EXPECT_EQ(response.content_type, c.type) << c.url;
    // Only text/html answers carry a policy, including the /licenses-block.html fragment.
    EXPECT_EQ(response.content_security_policy.has_value(), c.policy) << c.url;
  }
}

TEST(AssetRequest, BodiesAreThePlainBytesAndSharedStreamsGiveEqualFiles) {
  Fixture f;
  const auto index = resolve_asset_request(f.table, "/");
  EXPECT_EQ(std::string(index.body.begin(), index.body.end()), kIndex);
  const auto favicon = resolve_asset_request(f.table, "/favicon.png");
  const auto icon = resolve_asset_request(f.table, "/assets/app-icon.png");
  EXPECT_EQ(std::string(favicon.body.begin(), favicon.body.end()), kPng);
  // Two keys on one shared stream must decompress to identical bytes.
  EXPECT_EQ(favicon.body, icon.body);
}

TEST(AssetRequest, PolicyTakesTheDigestsOfThePage) {
  Fixture f;
  // The policy with no digests added, used as the base the page policies extend.
  const std::string base = quillmere::shell::content_security_policy();
  EXPECT_EQ(base,
            "default-src 'self'; img-src 'self' asset: quillmere://localhost data:; style-src 'self' "
            "'unsafe-inline'; script-src 'self'; connect-src 'self' ipc: quillmere://localhost");

  EXPECT_EQ(*resolve_asset_request(f.table, "/index.html").content_security_policy,
            "default-src 'self'; img-src 'self' asset: quillmere://localhost data:; style-src 'self' "
            "'unsafe-inline'; script-src 'self' 'sha256-AAAA'; connect-src 'self' ipc: quillmere://localhost");
  // A page with digests of its own: the global script digest plus its style digest.
  EXPECT_EQ(*resolve_asset_request(f.table, "/about").content_security_policy,
            "default-src 'self'; img-src 'self' asset: quillmere://localhost data:; style-src 'self' "
            "'unsafe-inline' 'sha256-BBBB'; script-src 'self' 'sha256-AAAA'; connect-src 'self' ipc: "
            "quillmere://localhost");
  // A page not listed gets the global digests only.
  EXPECT_EQ(*resolve_asset_request(f.table, "/docs").content_security_policy,
            *resolve_asset_request(f.table, "/").content_security_policy);
}

TEST(AssetRequest, MissingIndexOrBrokenStreamAnswers500) {
  const std::vector<std::uint8_t> script = compress(kScript);
  const std::vector<AssetEntry> no_index{{"/assets/app.js", script}};
  // With no /index.html, exact hits still work, but the fallback for "/" has nothing to serve.
  const AssetTable without_index{no_index, {}, {}};
  EXPECT_EQ(resolve_asset_request(without_index, "/assets/app.js").status, 200);
  EXPECT_EQ(resolve_asset_request(without_index, "/").status, 500);

  // Dropping the last two bytes leaves a Brotli stream that cannot finish decoding.
  const std::vector<std::uint8_t> truncated(script.begin(), script.end() - 2);
  const std::vector<AssetEntry> broken{{"/index.html", truncated}};
  const AssetTable broken_table{broken, {}, {}};
  EXPECT_EQ(resolve_asset_request(broken_table, "/").status, 500);
  // A failed page answer carries no policy even though its key is an HTML page.
  EXPECT_FALSE(resolve_asset_request(broken_table, "/").content_security_policy.has_value());
}

}  // namespace
