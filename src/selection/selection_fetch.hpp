#pragma once

#include <string>
#include <vector>

#include "core/records/selection_records.hpp"
#include "core/result.hpp"
#include "selection/annotation_fetch.hpp"

namespace quillmere::selection {

// GET {serverUrl}/galleries/{galleryId}/selections; default error selectionsFetchFailed.
Result<std::vector<SelectedPhoto>> fetch_selections(const ServiceAccess& access);

// GET {serverUrl}/galleries/{galleryId}/annotated-photos; default error annotationsFetchFailed.
Result<std::vector<SelectedPhoto>> fetch_annotated_photos(const ServiceAccess& access);

}  // namespace quillmere::selection
