/*
 * Lists the sidecar file names that a photo's annotation needs, each derived from the stem of the
 * photo's file name.
 */
#include "selection/sidecar_names.hpp"

#include "selection/file_names.hpp"

namespace quillmere::selection {

std::vector<std::string> annotation_sidecar_names(std::string_view file_name, const AnnotationInfo& annotation) {
  std::vector<std::string> names;
  const auto stem = safe_file_stem(file_name);
  // Without a stem from safe_file_stem there are no sidecars at all, even when the annotation has
  // parts.
  if (!stem) return names;
  if (annotation.text && !annotation.text->empty()) names.push_back(comment_sidecar_name(*stem));
  // A recording needs the flag, an extension and an extension accepted by usable_audio_extension;
  // if any one is missing, it is skipped.
  if (annotation.has_audio && annotation.audio_extension && usable_audio_extension(*annotation.audio_extension)) {
    names.push_back(audio_sidecar_name(*stem, *annotation.audio_extension));
  }
  if (annotation.has_drawing) names.push_back(drawing_sidecar_name(*stem));
  return names;
}

}  // namespace quillmere::selection
