/*
 * Selection and annotation commands. The prechecks list conflicting file names; the fetches read a
 * gallery's selections or annotated photos through serverUrl, galleryId and apiKey. Export and
 * download gather annotation media, build an input record and run the file job through
 * runtime.run_blocking. They answer null, the job's error, or a copyFailed rejection when the job
 * could not be joined. The overwrite and skip name lists become name sets passed to the jobs.
 */
#include <memory>
#include <utility>

#include "commands/handlers.hpp"
#include "core/json/json_array.hpp"
#include "selection/annotation_download_job.hpp"
#include "selection/annotation_fetch.hpp"
#include "selection/export_job.hpp"
#include "selection/prechecks.hpp"
#include "selection/selection_fetch.hpp"

namespace quillmere::handlers {
namespace {

namespace sel = quillmere::selection;

// Takes the vector by value and moves each string into the set; the emptied vector is discarded.
sel::NameSet to_name_set(std::vector<std::string> names) {
  return sel::NameSet(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
}

// Pulls serverUrl, galleryId and apiKey, in that order.
void pull_service_access(ArgumentPuller& pull, sel::ServiceAccess& access) {
  pull(access.server_url, &Arguments::text, "serverUrl");
  pull(access.gallery_id, &Arguments::text, "galleryId");
  pull(access.api_key, &Arguments::text, "apiKey");
}

// The answer of a file job: null once it ran to its end, its refusal, or copyFailed when it
// could not be joined.
Reply answer_job(std::expected<Result<sel::TransferSummary>, std::string> joined, std::string_view label,
                 std::string_view failure_prefix) {
  // A join failure carries only text, so it becomes copyFailed with the label as fileName and the
  // prefixed text as detail: label "(selection export)" and error "boom" give
  // {"code":"copyFailed","detail":"export task failed: boom","fileName":"(selection export)"}.
  if (!joined) {
    return Reply::error(AppError::for_file(ErrorCode::CopyFailed, std::string(label),
                                           std::string(failure_prefix) + joined.error()));
  }
  // The job ran but returned an AppError; that error is the rejection as it is.
  if (!*joined) return Reply::error(std::move(joined->error()));
  return Reply::resolve("null");
}

}  // namespace

Reply precheck_export_conflicts(const CommandContext& context) {
  std::string source_folder, output_folder;
  std::vector<SelectedPhoto> selections;
  std::vector<std::string> extensions;
  bool include_annotations = false;
  ArgumentPuller pull(context.args);
  pull(source_folder, &Arguments::text, "sourceFolder");
  pull(output_folder, &Arguments::text, "outputFolder");
  pull(selections, &Arguments::selections, "selections");
  pull(extensions, &Arguments::text_list, "additionalExtensions");
  pull(include_annotations, &Arguments::boolean, "includeAnnotations");
  if (pull.failed()) return pull.error().reply();
  // A successful precheck answers its list of names as a JSON text array.
  return Reply::encoded(
      sel::precheck_export_conflicts(source_folder, output_folder, selections, extensions, include_annotations),
      encode_text_array);
}

Reply precheck_annotation_conflicts(const CommandContext& context) {
  std::string source_folder;
  std::vector<SelectedPhoto> selections;
  ArgumentPuller pull(context.args);
  pull(source_folder, &Arguments::text, "sourceFolder");
  pull(selections, &Arguments::selections, "selections");
  if (pull.failed()) return pull.error().reply();
  return Reply::encoded(sel::precheck_annotation_conflicts(source_folder, selections), encode_text_array);
}

Reply fetch_selections(const CommandContext& context) {
  sel::ServiceAccess access;
  ArgumentPuller pull(context.args);
  pull_service_access(pull, access);
  if (pull.failed()) return pull.error().reply();
  // Both fetches share the access pulls and differ only in the selection call and nothing else.
  return Reply::encoded(sel::fetch_selections(access), encode_selected_photos);
}

Reply fetch_annotated_photos(const CommandContext& context) {
  sel::ServiceAccess access;
  ArgumentPuller pull(context.args);
  pull_service_access(pull, access);
  if (pull.failed()) return pull.error().reply();
  return Reply::encoded(sel::fetch_annotated_photos(access), encode_selected_photos);
}

Reply export_selected(const CommandContext& context) {
  sel::ServiceAccess access;
  std::string source_folder, output_folder;
  std::vector<SelectedPhoto> selections;
  std::vector<std::string> extensions, overwrite, skip;
  bool include_annotations = false;
  ArgumentPuller pull(context.args);
  pull_service_access(pull, access);
  pull(source_folder, &Arguments::text, "sourceFolder");
  pull(output_folder, &Arguments::text, "outputFolder");
  pull(selections, &Arguments::selections, "selections");
  pull(extensions, &Arguments::text_list, "additionalExtensions");
  pull(include_annotations, &Arguments::boolean, "includeAnnotations");
  pull(overwrite, &Arguments::text_list, "overwriteFileNames");
  pull(skip, &Arguments::text_list, "skipFileNames");
  if (pull.failed()) return pull.error().reply();

  sel::AnnotationMediaResults media;
  // Without includeAnnotations, media stays default-constructed, so the export gets no annotation
  // media and no fetch failures.
  if (include_annotations) media = sel::fetch_all_annotation_media(selections, access);

  std::vector<std::string> file_names;
  file_names.reserve(selections.size());
  // Only file names go to the job, and they are moved out, so selections must not be read after
  // this loop.
  for (SelectedPhoto& photo : selections) file_names.push_back(std::move(photo.file_name));

  // Fetch failures travel with the media into the job instead of ending the call here.
  sel::SelectionExportInput input{std::move(source_folder),  std::move(output_folder),
                                  std::move(file_names),     std::move(extensions),
                                  std::move(media.media),    std::move(media.failures),
                                  to_name_set(std::move(overwrite)), to_name_set(std::move(skip))};
  // run_blocking returns the job's outcome; the lambda owns the input and a copy of the shared
  // event sink, so neither depends on this frame.
  auto joined = context.services.runtime.run_blocking(
      [input = std::move(input), events = context.events] { return sel::run_selection_export(input, *events); });
  return answer_job(std::move(joined), "(selection export)", "export task failed: ");
}

Reply download_annotations(const CommandContext& context) {
  sel::ServiceAccess access;
  std::string source_folder;
  std::vector<SelectedPhoto> selections;
  std::vector<std::string> overwrite, skip;
  ArgumentPuller pull(context.args);
  pull_service_access(pull, access);
  pull(source_folder, &Arguments::text, "sourceFolder");
  pull(selections, &Arguments::selections, "selections");
  pull(overwrite, &Arguments::text_list, "overwriteFileNames");
  pull(skip, &Arguments::text_list, "skipFileNames");
  if (pull.failed()) return pull.error().reply();

  // Unlike export, media is fetched unconditionally, and its failures are passed to the job as
  // well.
  sel::AnnotationMediaResults media = sel::fetch_all_annotation_media(selections, access);

  sel::AnnotationDownloadInput input{std::move(source_folder), std::move(media.media), std::move(media.failures),
                                     to_name_set(std::move(overwrite)), to_name_set(std::move(skip))};
  auto joined = context.services.runtime.run_blocking(
      [input = std::move(input), events = context.events] { return sel::run_annotation_download(input, *events); });
  // Same three outcomes as export, with the download's own label and failure prefix.
  return answer_job(std::move(joined), "(annotation download)", "annotation download task failed: ");
}

}  // namespace quillmere::handlers
