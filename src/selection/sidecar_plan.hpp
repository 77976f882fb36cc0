#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records/selection_records.hpp"
#include "core/sidecar_names.hpp"
#include "selection/annotation_media.hpp"

namespace quillmere::selection {

enum class SidecarKind { Comment, Recording, Drawing };

struct PlannedSidecar {
  SidecarKind kind;
  std::string name;

  friend bool operator==(const PlannedSidecar&, const PlannedSidecar&) = default;
};

// The sidecars one photo gets, in the order comment, recording, drawing: the comment for a
// text that is not empty, the recording for an audio extension that usable_audio_extension
// accepts, the drawing. None when the photo's name is not one plain file name.
// The prechecks plan from the selection's annotation record (a recording needs hasAudio and an
// audioExtension, a drawing hasDrawing); the jobs from the media downloaded for it, which a
// successful download makes the same plan.
std::vector<PlannedSidecar> plan_sidecars(std::string_view file_name, const AnnotationInfo& annotation);
std::vector<PlannedSidecar> plan_sidecars(const AnnotationMedia& media);

// The names of plan_sidecars, in order.
std::vector<std::string> annotation_sidecar_names(std::string_view file_name, const AnnotationInfo& annotation);

}  // namespace quillmere::selection
