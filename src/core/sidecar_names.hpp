#pragma once

#include <string>
#include <string_view>

// The names of the annotation sidecars written beside a photo, from the photo's stem.
namespace quillmere {

// An audio extension that may go into a file name: not empty, not dots only, and free of
// < > : / | ? * " \ and control characters.
bool usable_audio_extension(std::string_view extension) noexcept;

std::string comment_sidecar_name(std::string_view stem);
std::string audio_sidecar_name(std::string_view stem, std::string_view extension);
std::string drawing_sidecar_name(std::string_view stem);

// True for a name that a recording or a drawing sidecar of some photo can have.
bool is_annotation_media_name(std::string_view name) noexcept;

}  // namespace quillmere
