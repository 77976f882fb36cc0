/*
 * Reads names received from the service as paths and splits file names, without touching the file
 * system. plain_file_name walks the text one component at a time and accepts exactly one normal
 * component; file_stem and file_extension both cut at the dot chosen by extension_dot, and
 * safe_file_stem chains the two.
 */
#include "selection/file_names.hpp"

namespace quillmere::selection {
namespace {

constexpr bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

constexpr bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Position of the "." that splits stem and extension, if any.
std::optional<std::size_t> extension_dot(std::string_view name) noexcept {
  const std::size_t dot = name.rfind('.');
  // A leading dot belongs to the stem: ".hidden" has no extension, "a.b.c" splits at 3 into "a.b"
  // and "c", and "a." gives an empty extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return dot;
}

}  // namespace

std::optional<std::string_view> plain_file_name(std::string_view name) noexcept {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  // A root, a device or share prefix, or a drive prefix: never one plain name.
  if (is_separator(name.front())) return std::nullopt;
  if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') return std::nullopt;

  std::optional<std::string_view> found;
  bool first = true;
  std::size_t pos = 0;
  while (pos < name.size()) {
    std::size_t end = pos;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::string_view part = name.substr(pos, end - pos);
    // After the last component pos steps one past the end; the loop test then ends the walk.
    pos = end + 1;
    if (part.empty()) continue;
    if (part == ".") {
      if (first) return std::nullopt;  // the current directory component
      continue;                        // a later "." produces nothing
    }
    first = false;
    // With "a/b" the second normal component finds `found` set and rejects the name; "a/./" yields
    // "a", while "./a" was already rejected above.
    if (part == ".." || found) return std::nullopt;
    found = part;
  }
  return found;
}

std::string_view file_stem(std::string_view name) noexcept {
  const auto dot = extension_dot(name);
  return dot ? name.substr(0, *dot) : name;
}

std::optional<std::string_view> file_extension(std::string_view name) noexcept {
  const auto dot = extension_dot(name);
  if (!dot) return std::nullopt;
  return name.substr(*dot + 1);
}

std::optional<std::string_view> safe_file_stem(std::string_view name) noexcept {
  const auto component = plain_file_name(name);
  if (!component) return std::nullopt;
  return file_stem(*component);
}

}  // namespace quillmere::selection
