#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records/selection_records.hpp"

namespace quillmere::selection {

// An audio extension that may go into a file name: not empty, not dots only, and free of
// < > : / | ? * " \ and control characters.
bool usable_audio_extension(std::string_view extension) noexcept;

std::string comment_sidecar_name(std::string_view stem);
std::string audio_sidecar_name(std::string_view stem, std::string_view extension);
std::string drawing_sidecar_name(std::string_view stem);

// The sidecar names an annotation calls for, in the order comment, recording, drawing; empty
// when the photo's name is not one plain file name.
std::vector<std::string> annotation_sidecar_names(std::string_view file_name, const AnnotationInfo& annotation);

}  // namespace quillmere::selection
