#pragma once

#include <string>
#include <vector>

#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "selection/annotation_media.hpp"
#include "selection/file_placement.hpp"
#include "selection/progress.hpp"

namespace quillmere::selection {

struct SelectionExportInput {
  std::string source_folder;
  std::string output_folder;
  std::vector<std::string> file_names;  // selection order, duplicates kept
  std::vector<std::string> additional_extensions;
  std::vector<AnnotationMedia> media;
  std::vector<AnnotationMediaFailure> failures;
  NameSet overwrite;
  NameSet skip;
};

// Copies the selected originals, their companion files and annotation sidecars into the
// output folder, reporting on the selection export channel. Refused before any event with
// notADirectory, outputDirUnavailable or exportOutputSameAsSource; once "started" is sent
// the run always ends with "finished".
Result<TransferSummary> run_selection_export(const SelectionExportInput& input, EventSink& events);

// Places one sidecar in the output folder and sends exactly one of sidecarDone,
// sidecarSkipped, sidecarFailed.
void write_export_sidecar(const std::string& output_folder, std::string name, const SidecarContent& content,
                          const NameSet& overwrite, const NameSet& skip, EventSink& events);

}  // namespace quillmere::selection
