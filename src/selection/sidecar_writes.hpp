#pragma once

#include <string>
#include <vector>

#include "selection/annotation_media.hpp"
#include "selection/file_placement.hpp"

namespace quillmere::selection {

struct SidecarWrite {
  std::string name;
  SidecarContent content;  // borrowed from the media it comes from
};

// The sidecars of plan_sidecars(media), each with what it holds: the comment's text, the
// recording's bytes, the drawing's bytes.
std::vector<SidecarWrite> sidecar_writes(const AnnotationMedia& media);

}  // namespace quillmere::selection
