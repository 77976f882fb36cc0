#include "selection/sidecar_names.hpp"

#include <algorithm>

#include "selection/file_names.hpp"

namespace quillmere::selection {

bool usable_audio_extension(std::string_view extension) noexcept {
  if (extension.empty() || extension.find_first_not_of('.') == std::string_view::npos) return false;
  constexpr std::string_view kForbidden = "<>:/|?*\"\\";
  return std::ranges::none_of(extension, [kForbidden](char c) {
    return static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos;
  });
}

std::string comment_sidecar_name(std::string_view stem) { return std::string(stem) + ".comment.txt"; }

std::string audio_sidecar_name(std::string_view stem, std::string_view extension) {
  return std::string(stem) + ".annotation-audio." + std::string(extension);
}

std::string drawing_sidecar_name(std::string_view stem) { return std::string(stem) + ".annotation-drawing.png"; }

std::vector<std::string> annotation_sidecar_names(std::string_view file_name, const AnnotationInfo& annotation) {
  std::vector<std::string> names;
  const auto stem = safe_file_stem(file_name);
  if (!stem) return names;
  if (annotation.text && !annotation.text->empty()) names.push_back(comment_sidecar_name(*stem));
  if (annotation.has_audio && annotation.audio_extension && usable_audio_extension(*annotation.audio_extension)) {
    names.push_back(audio_sidecar_name(*stem, *annotation.audio_extension));
  }
  if (annotation.has_drawing) names.push_back(drawing_sidecar_name(*stem));
  return names;
}

}  // namespace quillmere::selection
