#pragma once

#include <string>
#include <vector>

#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "selection/annotation_media.hpp"
#include "selection/file_placement.hpp"
#include "selection/progress.hpp"

namespace quillmere::selection {

struct AnnotationDownloadInput {
  std::string source_folder;
  std::vector<AnnotationMedia> media;
  std::vector<AnnotationMediaFailure> failures;
  NameSet overwrite;
  NameSet skip;
};

// Writes the annotation sidecars next to the originals, reporting on the annotation
// download channel: the download failures first, then one event per planned sidecar.
// Refused before any event with notADirectory.
Result<TransferSummary> run_annotation_download(const AnnotationDownloadInput& input, EventSink& events);

}  // namespace quillmere::selection
