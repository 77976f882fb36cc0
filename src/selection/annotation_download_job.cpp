/*
 * Writes annotation sidecar files into the source folder, after checking that it is a directory
 * and removing leftover part files. Fetch failures are reported first, then each planned write.
 * All events share one running index, so each carries its position out of the same total. The
 * summary counts each item exactly once, as succeeded, skipped or failed.
 */
#include "selection/annotation_download_job.hpp"

#include <chrono>
#include <filesystem>
#include <span>
#include <string_view>

#include "selection/folders.hpp"
#include "selection/part_files.hpp"
#include "selection/sidecar_writes.hpp"

namespace quillmere::selection {
namespace {

namespace fs = std::filesystem;
using namespace progress;

void emit(EventSink& events, AnnotationDownloadProgress event) {
  static_cast<void>(emit_annotation_download_progress(events, event));
}

std::vector<SidecarWrite> plan_writes(const std::vector<AnnotationMedia>& media) {
  std::vector<SidecarWrite> plan;
  for (const AnnotationMedia& item : media) {
    for (SidecarWrite& write : sidecar_writes(item)) plan.push_back(std::move(write));
  }
  return plan;
}

}  // namespace

Result<TransferSummary> run_annotation_download(const AnnotationDownloadInput& input, EventSink& events) {
  const auto run_start = std::chrono::system_clock::now();
  if (auto checked = require_directory(input.source_folder); !checked) return fail(std::move(checked.error()));
  remove_stale_part_files(fs::path(input.source_folder), run_start);

  const std::vector<SidecarWrite> plan = plan_writes(input.media);
  // The total counts every planned sidecar plus every fetch failure: 4 planned writes and 2
  // failures give 6, and the index runs from 1 to 6.
  const std::uint64_t total = plan.size() + input.failures.size();
  TransferSummary summary;
  std::uint64_t index = 0;
  emit(events, Started{total});

  for (const AnnotationMediaFailure& failure : input.failures) {
    ++index;
    emit(events, FileFailed{failure.file_name, index, total, clone_app_error(failure.error)});
    ++summary.failed;
  }

  const fs::path folder(input.source_folder);
  for (const SidecarWrite& write : plan) {
    // A name in the overwrite or skip set decides how an existing file of that name is treated.
    const ConflictMode mode = conflict_mode_for(write.name, input.overwrite, input.skip);
    auto placed = write_sidecar_content(folder / write.name, write.content, mode);
    ++index;
    if (!placed) {
      AppError error = placement_error(std::move(placed.error()), write.name);
      emit(events, FileFailed{write.name, index, total, std::move(error)});
      ++summary.failed;
    } else if (*placed == WriteOutcome::Written) {
      emit(events, FileDone{write.name, index, total});
      ++summary.succeeded;
    } else {
      emit(events, FileSkipped{write.name, index, total});
      ++summary.skipped;
    }
  }

  emit(events, Finished{summary});
  return summary;
}

}  // namespace quillmere::selection
