#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records/selection_records.hpp"
#include "core/sidecar_names.hpp"

namespace quillmere::selection {

using quillmere::audio_sidecar_name;
using quillmere::comment_sidecar_name;
using quillmere::drawing_sidecar_name;
using quillmere::usable_audio_extension;

// The sidecar names an annotation calls for, in the order comment, recording, drawing; empty
// when the photo's name is not one plain file name.
std::vector<std::string> annotation_sidecar_names(std::string_view file_name, const AnnotationInfo& annotation);

}  // namespace quillmere::selection
