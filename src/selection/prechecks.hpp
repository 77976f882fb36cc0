#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records/selection_records.hpp"
#include "core/result.hpp"

namespace quillmere::selection {

// The names an export would place that already exist in the output folder: per selection its
// own name, its companions' names, then (with annotations) its sidecar names. Read-only; a
// missing output folder gives an empty list. Failure: notADirectory for the source folder.
Result<std::vector<std::string>> precheck_export_conflicts(std::string_view source_folder,
                                                           std::string_view output_folder,
                                                           const std::vector<SelectedPhoto>& selections,
                                                           const std::vector<std::string>& additional_extensions,
                                                           bool include_annotations);

// The sidecar names that already exist in the source folder, per selection in order.
Result<std::vector<std::string>> precheck_annotation_conflicts(std::string_view source_folder,
                                                               const std::vector<SelectedPhoto>& selections);

}  // namespace quillmere::selection
