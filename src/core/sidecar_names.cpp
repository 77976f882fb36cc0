#include "core/sidecar_names.hpp"

#include <algorithm>

namespace quillmere {
namespace {

constexpr std::string_view kAudioInfix = ".annotation-audio.";
constexpr std::string_view kDrawingSuffix = ".annotation-drawing.png";

}  // namespace

bool usable_audio_extension(std::string_view extension) noexcept {
  if (extension.empty() || extension.find_first_not_of('.') == std::string_view::npos) return false;
  constexpr std::string_view kForbidden = "<>:/|?*\"\\";
  return std::ranges::none_of(extension, [kForbidden](char c) {
    return static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos;
  });
}

std::string comment_sidecar_name(std::string_view stem) { return std::string(stem) + ".comment.txt"; }

std::string audio_sidecar_name(std::string_view stem, std::string_view extension) {
  return std::string(stem) + std::string(kAudioInfix) + std::string(extension);
}

std::string drawing_sidecar_name(std::string_view stem) { return std::string(stem) + std::string(kDrawingSuffix); }

bool is_annotation_media_name(std::string_view name) noexcept {
  // A stem is never empty.
  if (name.size() > kDrawingSuffix.size() && name.ends_with(kDrawingSuffix)) return true;
  // The first infix after a non-empty stem leaves the longest extension, which is usable
  // whenever any shorter one is.
  const std::size_t infix = name.find(kAudioInfix, 1);
  return infix != std::string_view::npos && usable_audio_extension(name.substr(infix + kAudioInfix.size()));
}

}  // namespace quillmere
