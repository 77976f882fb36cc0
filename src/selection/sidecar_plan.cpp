/*
 * Plans the sidecars for one photo, working either from the annotation record or from downloaded
 * media. Each public overload reduces its input to SidecarSources and hands it to one shared
 * planner, so both follow the same rules and order. annotation_sidecar_names keeps only the names
 * from that plan.
 */
#include "selection/sidecar_plan.hpp"

#include <optional>

#include "selection/file_names.hpp"

namespace quillmere::selection {
namespace {

// What of one photo's annotation can become a sidecar.
struct SidecarSources {
  // The views borrow the caller's strings and stay valid only while the record or media they came
  // from lives.
  std::optional<std::string_view> text;
  std::optional<std::string_view> audio_extension;
  bool drawing = false;
};

// Turns an optional owned string into an optional view without copying it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

std::vector<PlannedSidecar> plan(std::string_view file_name, const SidecarSources& sources) {
  std::vector<PlannedSidecar> sidecars;
  const auto stem = safe_file_stem(file_name);
  if (!stem) return sidecars;
  // An empty text gives no comment sidecar, just as a missing text does.
  if (sources.text && !sources.text->empty()) {
    sidecars.push_back({SidecarKind::Comment, comment_sidecar_name(*stem)});
  }
  // Only the extension is checked here; in the media overload, the recording bytes themselves are
  // never looked at.
  if (sources.audio_extension && usable_audio_extension(*sources.audio_extension)) {
    sidecars.push_back({SidecarKind::Recording, audio_sidecar_name(*stem, *sources.audio_extension)});
  }
  if (sources.drawing) sidecars.push_back({SidecarKind::Drawing, drawing_sidecar_name(*stem)});
  return sidecars;
}

}  // namespace

std::vector<PlannedSidecar> plan_sidecars(std::string_view file_name, const AnnotationInfo& annotation) {
  // The record's extension counts only when has_audio is set, so an extension with has_audio false
  // gives no recording.
  return plan(file_name, {.text = view(annotation.text),
                          .audio_extension = annotation.has_audio ? view(annotation.audio_extension) : std::nullopt,
                          .drawing = annotation.has_drawing});
}

std::vector<PlannedSidecar> plan_sidecars(const AnnotationMedia& media) {
  // Here a recording or drawing counts when that part is present in the media, not through flags.
  return plan(media.file_name,
              {.text = view(media.text),
               .audio_extension = media.audio ? std::optional<std::string_view>(media.audio->extension) : std::nullopt,
               .drawing = media.drawing.has_value()});
}

std::vector<std::string> annotation_sidecar_names(std::string_view file_name, const AnnotationInfo& annotation) {
  std::vector<std::string> names;
  // The names keep the plan's order: comment, recording, drawing.
  for (PlannedSidecar& sidecar : plan_sidecars(file_name, annotation)) names.push_back(std::move(sidecar.name));
  return names;
}

}  // namespace quillmere::selection
