/*
 * Runs one selection export: checks the folders, then for each selected name copies the original,
 * its companion files and its annotation sidecars into the output folder, sending a progress event
 * for each step. The companion index and the media and failure lookups are built once before
 * Started and read by the loop. A failed original does not stop its companions or sidecars, and
 * the summary counts only originals; companion and sidecar outcomes are reported by event alone.
 */
#include "selection/export_job.hpp"

#include <chrono>
#include <filesystem>
#include <span>
#include <string_view>
#include <unordered_map>

#include "selection/companions.hpp"
#include "selection/folders.hpp"
#include "selection/part_files.hpp"
#include "selection/sidecar_writes.hpp"

namespace quillmere::selection {
namespace {

namespace fs = std::filesystem;
using namespace progress;

// The send result is discarded, so a failed send neither stops the run nor changes the summary.
void emit(EventSink& events, SelectionExportProgress event) {
  static_cast<void>(emit_selection_export_progress(events, event));
}

// Later entries of the same file name replace earlier ones.
template <typename Record>
std::unordered_map<std::string_view, const Record*> by_file_name(const std::vector<Record>& records) {
  std::unordered_map<std::string_view, const Record*> map;
  // The map holds views into the records' names, so the vectors must outlive it; with two records
  // for "a.jpg", the later one wins.
  for (const Record& record : records) map.insert_or_assign(record.file_name, &record);
  return map;
}

void copy_companion(const fs::path& source, const std::string& output_folder, const NameSet& overwrite,
                    const NameSet& skip, EventSink& events) {
  std::string name = source.filename().string();
  const fs::path target = fs::path(output_folder) / name;
  auto placed = copy_with_conflict_mode(source, target, conflict_mode_for(name, overwrite, skip));
  if (!placed) {
    // A copyFailed error names the companion's source path, while an already-exists error names
    // only its file name.
    AppError error = placement_error(std::move(placed.error()), name, source.string());
    emit(events, SidecarFailed{std::move(name), std::move(error)});
  } else if (*placed == WriteOutcome::Written) {
    emit(events, SidecarDone{std::move(name)});
  } else {
    emit(events, SidecarSkipped{std::move(name)});
  }
}

void write_media_sidecars(const AnnotationMedia& media, const std::string& output_folder, const NameSet& overwrite,
                          const NameSet& skip, EventSink& events) {
  // Each sidecar is placed on its own; one failing does not stop the rest.
  for (SidecarWrite& write : sidecar_writes(media)) {
    write_export_sidecar(output_folder, std::move(write.name), write.content, overwrite, skip, events);
  }
}

}  // namespace

void write_export_sidecar(const std::string& output_folder, std::string name, const SidecarContent& content,
                          const NameSet& overwrite, const NameSet& skip, EventSink& events) {
  const fs::path target = fs::path(output_folder) / name;
  auto placed = write_sidecar_content(target, content, conflict_mode_for(name, overwrite, skip));
  if (!placed) {
    AppError error = placement_error(std::move(placed.error()), name);
    emit(events, SidecarFailed{std::move(name), std::move(error)});
  } else if (*placed == WriteOutcome::Written) {
    emit(events, SidecarDone{std::move(name)});
  } else {
    emit(events, SidecarSkipped{std::move(name)});
  }
}

Result<TransferSummary> run_selection_export(const SelectionExportInput& input, EventSink& events) {
  const auto run_start = std::chrono::system_clock::now();
  if (auto checked = require_directory(input.source_folder); !checked) return fail(std::move(checked.error()));
  if (auto created = create_output_folder(input.output_folder); !created) return fail(std::move(created.error()));
  if (same_directory(input.source_folder, input.output_folder)) {
    return fail(AppError::plain(ErrorCode::ExportOutputSameAsSource));
  }
  remove_stale_part_files(fs::path(input.output_folder), run_start);

  const ExtensionSet extensions = build_extension_set(input.additional_extensions);
  const CompanionIndex companions =
      extensions.empty() ? CompanionIndex{} : index_companion_files(input.source_folder, extensions);
  const auto media_by_name = by_file_name(input.media);
  const auto failure_by_name = by_file_name(input.failures);

  const std::uint64_t total = input.file_names.size();
  TransferSummary summary;
  std::uint64_t index = 0;
  emit(events, Started{total});

  // A duplicate name is exported again; under CreateNew the second copy meets the first and fails
  // with destinationFileExists.
  for (const std::string& file_name : input.file_names) {
    auto outcome = export_one_file(input.source_folder, input.output_folder, file_name, input.overwrite, input.skip);
    // The index is 1-based: the first file is reported as 1 of total.
    ++index;
    if (!outcome) {
      emit(events, FileFailed{file_name, index, total, std::move(outcome.error())});
      ++summary.failed;
    } else if (*outcome == WriteOutcome::Written) {
      emit(events, FileDone{file_name, index, total});
      ++summary.succeeded;
    } else {
      emit(events, FileSkipped{file_name, index, total});
      ++summary.skipped;
    }

    // Companions are placed whatever the original's outcome, even when it failed or was skipped.
    if (!companions.empty()) {
      for (const fs::path& companion : find_companion_files(companions, file_name, extensions)) {
        copy_companion(companion, input.output_folder, input.overwrite, input.skip, events);
      }
    }

    if (const auto media = media_by_name.find(file_name); media != media_by_name.end()) {
      write_media_sidecars(*media->second, input.output_folder, input.overwrite, input.skip, events);
    } else if (const auto failure = failure_by_name.find(file_name); failure != failure_by_name.end()) {
      emit(events, SidecarFailed{file_name, clone_app_error(failure->second->error)});
    }
  }

  emit(events, Finished{summary});
  return summary;
}

}  // namespace quillmere::selection
