#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/records/selection_records.hpp"
#include "selection/annotation_media.hpp"

namespace quillmere::selection {

struct ServiceAccess {
  std::string server_url;  // trailing "/" removed per request
  std::string gallery_id;
  std::string api_key;
};

// The recording (when hasAudio and an audioExtension are both given), then the drawing (when
// hasDrawing) of one photo, into files of `folder`. The first failed request decides the
// failure and ends the photo.
std::variant<AnnotationMedia, AnnotationMediaFailure> fetch_annotation_media(const SelectedPhoto& photo,
                                                                             const ServiceAccess& access,
                                                                             const SharedMediaFolder& folder);

// Fetches every photo's media, several photos at a time, into a new media folder of this run
// after removing the folders of runs that were killed; both lists keep the input order and
// every photo lands in exactly one of them.
AnnotationMediaResults fetch_all_annotation_media(const std::vector<SelectedPhoto>& selections,
                                                  const ServiceAccess& access);

}  // namespace quillmere::selection
