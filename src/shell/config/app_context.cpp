/*
 * Turns the compiled-in product constants into the read-only AppContext the shell starts from.
 * build_app_context first checks the package version with parse_semantic_version. It then
 * assembles the window, policy, development-server and bundle settings and the package identity
 * around the caller's asset table. The version parser splits off build metadata at the first '+'
 * and then the pre-release at the first '-'. It reads the remaining three dot-separated numbers
 * with parse_number, and checks both identifier lists with valid_identifiers.
 */
#include "shell/config/app_context.hpp"

#include <charconv>
#include <stdexcept>

#include "core/version.hpp"
#include "embedded/window_icon_png.hpp"
#include "shell/config/content_security_policy.hpp"

namespace quillmere::shell {
namespace {

constexpr std::string_view kAuthors = "you";
constexpr std::string_view kDescription =
    "Watermark, publish, and manage client proofing galleries without uploading your originals.";
constexpr std::string_view kPackageName = "quillmere";

// Accepts only plain decimal digits that fit in 64 bits: "0" passes, but "" and "01" are refused,
// and from_chars reports overflow for anything above the 64-bit maximum.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requiring the parse to reach the end of the text rejects trailing characters, so "3.4" or "7a"
  // give nothing rather than 3 or 7.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Checks a dot-separated list of identifiers, each non-empty and made only of ASCII letters,
// digits and '-': "rc.1" passes, while "rc..1", ".rc" and "rc." each fail on an empty part.
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  // After the last part the dot is clamped to size, so start becomes size + 1 and the loop ends; a
  // trailing dot leaves start equal to size, which tests one more, empty, part and fails.
  while (start <= text.size()) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    start = dot + 1;
  }
  return true;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // Build metadata is cut off first, so a '-' inside it is never read as a pre-release:
  // "1.3.0-rc.1+abc" gives build "abc", then pre-release "rc.1", leaving "1.3.0" for the numbers.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build_metadata = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build_metadata)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const std::size_t first = text.find('.');
  const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto major = parse_number(text.substr(0, first));
  const auto minor = parse_number(text.substr(first + 1, second - first - 1));
  const auto patch = parse_number(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

AppContext build_app_context(const AssetTable& assets) {
  // An unparsable compiled-in version stops start-up here, before any configuration is built; the
  // parsed form is later moved into the package identity.
  auto version = parse_semantic_version(version::kVersion);
  if (!version) throw std::runtime_error("invalid package version " + std::string(version::kVersion));

  AppConfiguration config{
      .product_name = version::kProductName,
      .version = version::kVersion,
      .identifier = version::kIdentifier,
      .window = WindowSettings{},
      .security_policy = content_security_policy(),
      .development_server = DevelopmentServer{},
      .built_ui_folder = "../dist",
      .bundle_icons = {"icons/hicolor/32x32/apps/com.vantoro.quillmere.png",
                       "icons/hicolor/128x128/apps/com.vantoro.quillmere.png",
                       "icons/hicolor/256x256/apps/com.vantoro.quillmere.png"},
  };
  return AppContext{
      .config = std::move(config),
      .assets = assets,
      .default_window_icon = embedded::window_icon_png(),
      .package =
          PackageIdentity{
              .name = version::kProductName,
              .version = std::move(*version),
              .authors = kAuthors,
              .description = kDescription,
              .package_name = kPackageName,
          },
      .permissions = Permissions{},
  };
}

}  // namespace quillmere::shell
