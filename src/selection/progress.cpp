/*
 * Turns the progress variants into JSON payloads and sends them on per-job event channels.
 * serialize hands the variant to progress_json together with a generic callback; overload
 * resolution on the active alternative picks the matching write_fields, which writes the status
 * key and that event's fields. The emit functions serialize first and then return whatever
 * EventSink::emit returns.
 */
#include "selection/progress.hpp"

#include "core/json/progress_json.hpp"

namespace quillmere::selection {
namespace {

using namespace progress;

// The started event carries only the total.
void write_fields(JsonWriter& w, const Started& p) { write_started(w, p.total); }

void write_fields(JsonWriter& w, const FileDone& p) { write_per_file(w, "fileDone", p.file_name, p.index, p.total); }

void write_fields(JsonWriter& w, const FileFailed& p) {
  // The error object is written after the per-file fields.
  write_per_file(w, "fileFailed", p.file_name, p.index, p.total);
  write_error_field(w, p.error);
}

void write_fields(JsonWriter& w, const FileSkipped& p) {
  write_per_file(w, "fileSkipped", p.file_name, p.index, p.total);
}

void write_fields(JsonWriter& w, const SidecarDone& p) {
  // Sidecar events carry only the file name, with no index or total.
  w.key("status").string("sidecarDone").key("fileName").string(p.file_name);
}

void write_fields(JsonWriter& w, const SidecarFailed& p) {
  w.key("status").string("sidecarFailed").key("fileName").string(p.file_name);
  write_error_field(w, p.error);
}

void write_fields(JsonWriter& w, const SidecarSkipped& p) {
  w.key("status").string("sidecarSkipped").key("fileName").string(p.file_name);
}

void write_fields(JsonWriter& w, const Finished& p) {
  // The finished event writes the three counts of the summary in the order succeeded, failed,
  // skipped.
  w.key("status").string("finished");
  w.key("succeeded").number(p.summary.succeeded);
  w.key("failed").number(p.summary.failed);
  w.key("skipped").number(p.summary.skipped);
}

// Every alternative of the variant needs a write_fields overload, otherwise the lambda does not
// compile for that alternative.
template <typename Variant>
std::string serialize(const Variant& progress) {
  return progress_json(progress, [](JsonWriter& w, const auto& p) { write_fields(w, p); });
}

}  // namespace

// The key is written first, and write_app_error_json then writes the error object as its value.
void write_error_field(JsonWriter& writer, const AppError& error) {
  writer.key("error");
  write_app_error_json(error, writer);
}

std::string serialize_selection_export_progress(const SelectionExportProgress& progress) {
  return serialize(progress);
}

// Same template as the export payload; this variant simply has no sidecar alternatives.
std::string serialize_annotation_download_progress(const AnnotationDownloadProgress& progress) {
  return serialize(progress);
}

std::expected<void, std::string> emit_selection_export_progress(EventSink& events,
                                                                const SelectionExportProgress& progress) {
  // Export progress goes on kSelectionExportChannel, and annotation downloads use
  // kAnnotationDownloadChannel below.
  return events.emit(kSelectionExportChannel, serialize_selection_export_progress(progress));
}

std::expected<void, std::string> emit_annotation_download_progress(EventSink& events,
                                                                   const AnnotationDownloadProgress& progress) {
  return events.emit(kAnnotationDownloadChannel, serialize_annotation_download_progress(progress));
}

}  // namespace quillmere::selection
