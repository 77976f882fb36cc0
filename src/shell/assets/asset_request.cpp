/*
 * Answers the web view's asset-scheme requests from the embedded table. The request URL is reduced
 * to a key and tried against a fixed list of fallbacks. The first entry found is returned with a
 * content type and, for HTML pages, a security policy built from the table's digests. The content
 * type comes from byte signatures first and the file extension second. A read error other than
 * not-found ends the search with the same 500 answer as running out of candidates.
 */
#include "shell/assets/asset_request.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/ascii.hpp"
#include "core/hex.hpp"
#include "core/utf8.hpp"
#include "shell/config/content_security_policy.hpp"

namespace quillmere::shell {
namespace {

std::string_view strip_origin(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  const std::size_t first_cut = url.find_first_of("/?#");
  if (scheme_end == std::string_view::npos || first_cut < scheme_end) return url;
  const std::size_t path_start = url.find_first_of("/?#", scheme_end + 3);
  return path_start == std::string_view::npos ? std::string_view{} : url.substr(path_start);
}

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two more characters after it; short or non-hex escapes such as "%4" or "%zz" are
    // kept literally.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For example, "%2F" gives 2*16+15 = 47, which is '/'.
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return utf8::to_valid_lossy(bytes);
}

// Returns false when the signature would run past the end, so short bodies never match.
bool starts_with_bytes(const std::vector<std::uint8_t>& bytes, std::string_view signature, std::size_t at = 0) {
  if (bytes.size() < at + signature.size()) return false;
  return std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// HTML and SVG are recognised by their first tag, after white space and a byte order mark.
std::string_view sniff_markup(const std::vector<std::uint8_t>& bytes) {
  // Skips a UTF-8 byte order mark, then any white space as isspace sees it.
  std::size_t i = starts_with_bytes(bytes, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size() && std::isspace(bytes[i]) != 0) ++i;
  std::string head;
  // Only the first 16 bytes are lower-cased and compared, which covers the longest tag, "<!doctype
  // html" (14 bytes).
  for (std::size_t j = i; j < bytes.size() && head.size() < 16; ++j) {
    head.push_back(ascii_lower(static_cast<char>(bytes[j])));
  }
  for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body"}) {
    if (head.starts_with(tag)) return "text/html";
  }
  if (head.starts_with("<svg")) return "image/svg+xml";
  return {};
}

std::string_view type_from_signature(const std::vector<std::uint8_t>& bytes) {
  if (starts_with_bytes(bytes, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts_with_bytes(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with_bytes(bytes, "GIF87a") || starts_with_bytes(bytes, "GIF89a")) return "image/gif";
  // WebP starts with "RIFF", then a 4-byte size, then "WEBP" at offset 8.
  if (starts_with_bytes(bytes, "RIFF") && starts_with_bytes(bytes, "WEBP", 8)) return "image/webp";
  if (starts_with_bytes(bytes, "wOF2")) return "font/woff2";
  if (starts_with_bytes(bytes, "wOFF")) return "font/woff";
  if (starts_with_bytes(bytes, "%PDF-")) return "application/pdf";
  // With no binary signature, markup sniffing decides, and it returns empty when nothing matches.
  return sniff_markup(bytes);
}

std::string_view type_from_extension(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A name with no dot, such as "LICENSE", is served as generic bytes.
  if (dot == std::string_view::npos) return "application/octet-stream";
  // The extension is compared in lower case, so "LOGO.PNG" maps to image/png.
  const std::string extension = ascii_lower(name.substr(dot + 1));
  constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/vnd.microsoft.icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"txt", "text/plain"},
      {"wasm", "application/wasm"},
  }};
  for (const auto& [ext, type] : kTypes) {
    if (ext == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace

std::string asset_content_type(std::string_view key, const std::vector<std::uint8_t>& bytes) {
  const std::string_view sniffed = type_from_signature(bytes);
  // The signature wins over the extension: a ".js" entry whose bytes start with "<html" is typed
  // text/html.
  return std::string(sniffed.empty() ? type_from_extension(key) : sniffed);
}

AssetResponse resolve_asset_request(const AssetTable& table, std::string_view url) {
  std::string_view raw = strip_origin(url);
  // Query and fragment are cut before decoding, so an encoded "%3F" stays part of the path.
  raw = raw.substr(0, raw.find_first_of("?#"));
  // One trailing slash is dropped, so "/docs/" tries "/docs", "/docs.html" and then
  // "/docs/index.html".
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = percent_decode_lossy(raw);
  // The root URL, with an empty path, maps to index.html.
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  const std::string key = "/" + path;
  const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html", "/index.html"};
  for (const std::string& candidate : candidates) {
    auto bytes = table.read_asset(candidate);
    // Only NotFound moves on to the next candidate; a corrupt entry ends the search.
    if (!bytes && bytes.error() == AssetReadError::NotFound) continue;
    if (!bytes) break;
    AssetResponse response;
    response.key = candidate;
    response.content_type = asset_content_type(candidate, *bytes);
    response.body = std::move(*bytes);
    // The policy uses the digests of the candidate actually served, including the "/index.html"
    // fallback.
    if (candidate.ends_with(".html")) {
      const auto digests = table.digests_for_page(candidate);
      response.content_security_policy = content_security_policy_with(digests);
    }
    return response;
  }
  AssetResponse failure;
  failure.status = 500;
  failure.content_type = "text/plain";
  const std::string_view message = "asset not available";
  failure.body.assign(message.begin(), message.end());
  return failure;
}

}  // namespace quillmere::shell
