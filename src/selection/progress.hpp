#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "core/app_error.hpp"
#include "core/event_sink.hpp"

namespace quillmere {
class JsonWriter;
}

namespace quillmere::selection {

inline constexpr std::string_view kSelectionExportChannel = "watermark://selection-export-progress";
inline constexpr std::string_view kAnnotationDownloadChannel = "watermark://annotation-download-progress";

// The counts of one file job, equal to its "finished" event.
struct TransferSummary {
  std::uint64_t succeeded = 0;
  std::uint64_t failed = 0;
  std::uint64_t skipped = 0;

  friend bool operator==(const TransferSummary&, const TransferSummary&) = default;
};

namespace progress {
struct Started {
  std::uint64_t total = 0;
};
struct FileDone {
  std::string file_name;
  std::uint64_t index = 0;
  std::uint64_t total = 0;
};
struct FileFailed {
  std::string file_name;
  std::uint64_t index = 0;
  std::uint64_t total = 0;
  AppError error;
};
struct FileSkipped {
  std::string file_name;
  std::uint64_t index = 0;
  std::uint64_t total = 0;
};
struct SidecarDone {
  std::string file_name;
};
struct SidecarFailed {
  std::string file_name;
  AppError error;
};
struct SidecarSkipped {
  std::string file_name;
};
struct Finished {
  TransferSummary summary;
};
}  // namespace progress

using SelectionExportProgress =
    std::variant<progress::Started, progress::FileDone, progress::FileFailed, progress::FileSkipped,
                 progress::SidecarDone, progress::SidecarFailed, progress::SidecarSkipped, progress::Finished>;

using AnnotationDownloadProgress = std::variant<progress::Started, progress::FileDone, progress::FileFailed,
                                                progress::FileSkipped, progress::Finished>;

// The key "error" and the error object, keys in declared order ("code", subject, "detail").
void write_error_field(JsonWriter& writer, const AppError& error);

// Compact JSON objects, "status" first, then the variant's keys in declared order.
std::string serialize_selection_export_progress(const SelectionExportProgress& progress);
std::string serialize_annotation_download_progress(const AnnotationDownloadProgress& progress);

// Send one payload; the error is returned for the job to drop.
std::expected<void, std::string> emit_selection_export_progress(EventSink& events,
                                                                const SelectionExportProgress& progress);
std::expected<void, std::string> emit_annotation_download_progress(EventSink& events,
                                                                   const AnnotationDownloadProgress& progress);

}  // namespace quillmere::selection
