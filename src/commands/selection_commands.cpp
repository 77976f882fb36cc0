#include <memory>
#include <utility>

#include "commands/handlers.hpp"
#include "core/json/json_writer.hpp"
#include "selection/annotation_download_job.hpp"
#include "selection/annotation_fetch.hpp"
#include "selection/export_job.hpp"
#include "selection/prechecks.hpp"
#include "selection/selection_fetch.hpp"

namespace quillmere::handlers {
namespace {

namespace sel = quillmere::selection;

std::string encode_text_list(const std::vector<std::string>& texts) {
  JsonWriter w;
  w.begin_array();
  for (const std::string& text : texts) w.string(text);
  w.end_array();
  return std::move(w).take();
}

sel::NameSet to_name_set(std::vector<std::string> names) {
  return sel::NameSet(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
}

// Pulls serverUrl, galleryId and apiKey, in that order.
ArgResult<sel::ServiceAccess> service_access(const Arguments& args) {
  auto server_url = args.text("serverUrl");
  if (!server_url) return std::unexpected(std::move(server_url.error()));
  auto gallery_id = args.text("galleryId");
  if (!gallery_id) return std::unexpected(std::move(gallery_id.error()));
  auto api_key = args.text("apiKey");
  if (!api_key) return std::unexpected(std::move(api_key.error()));
  return sel::ServiceAccess{std::move(*server_url), std::move(*gallery_id), std::move(*api_key)};
}

Reply answer_photos(Result<std::vector<SelectedPhoto>> photos) {
  if (!photos) return Reply::error(std::move(photos.error()));
  return Reply::resolve(encode_selected_photos(*photos));
}

// The answer of a file job: null once it ran to its end, its refusal, or copyFailed when it
// could not be joined.
Reply answer_job(std::expected<Result<sel::TransferSummary>, std::string> joined, std::string_view label,
                 std::string_view failure_prefix) {
  if (!joined) {
    return Reply::error(AppError::for_file(ErrorCode::CopyFailed, std::string(label),
                                           std::string(failure_prefix) + joined.error()));
  }
  if (!*joined) return Reply::error(std::move(joined->error()));
  return Reply::resolve("null");
}

}  // namespace

Reply precheck_export_conflicts(const CommandContext& context) {
  auto source_folder = context.args.text("sourceFolder");
  if (!source_folder) return source_folder.error().reply();
  auto output_folder = context.args.text("outputFolder");
  if (!output_folder) return output_folder.error().reply();
  auto selections = context.args.selections("selections");
  if (!selections) return selections.error().reply();
  auto extensions = context.args.text_list("additionalExtensions");
  if (!extensions) return extensions.error().reply();
  auto include_annotations = context.args.boolean("includeAnnotations");
  if (!include_annotations) return include_annotations.error().reply();

  auto names =
      sel::precheck_export_conflicts(*source_folder, *output_folder, *selections, *extensions, *include_annotations);
  if (!names) return Reply::error(std::move(names.error()));
  return Reply::resolve(encode_text_list(*names));
}

Reply precheck_annotation_conflicts(const CommandContext& context) {
  auto source_folder = context.args.text("sourceFolder");
  if (!source_folder) return source_folder.error().reply();
  auto selections = context.args.selections("selections");
  if (!selections) return selections.error().reply();

  auto names = sel::precheck_annotation_conflicts(*source_folder, *selections);
  if (!names) return Reply::error(std::move(names.error()));
  return Reply::resolve(encode_text_list(*names));
}

Reply fetch_selections(const CommandContext& context) {
  auto access = service_access(context.args);
  if (!access) return access.error().reply();
  return answer_photos(sel::fetch_selections(*access));
}

Reply fetch_annotated_photos(const CommandContext& context) {
  auto access = service_access(context.args);
  if (!access) return access.error().reply();
  return answer_photos(sel::fetch_annotated_photos(*access));
}

Reply export_selected(const CommandContext& context) {
  auto access = service_access(context.args);
  if (!access) return access.error().reply();
  auto source_folder = context.args.text("sourceFolder");
  if (!source_folder) return source_folder.error().reply();
  auto output_folder = context.args.text("outputFolder");
  if (!output_folder) return output_folder.error().reply();
  auto selections = context.args.selections("selections");
  if (!selections) return selections.error().reply();
  auto extensions = context.args.text_list("additionalExtensions");
  if (!extensions) return extensions.error().reply();
  auto include_annotations = context.args.boolean("includeAnnotations");
  if (!include_annotations) return include_annotations.error().reply();
  auto overwrite = context.args.text_list("overwriteFileNames");
  if (!overwrite) return overwrite.error().reply();
  auto skip = context.args.text_list("skipFileNames");
  if (!skip) return skip.error().reply();

  sel::AnnotationMediaResults media;
  if (*include_annotations) media = sel::fetch_all_annotation_media(*selections, *access);

  std::vector<std::string> file_names;
  file_names.reserve(selections->size());
  for (SelectedPhoto& photo : *selections) file_names.push_back(std::move(photo.file_name));

  sel::SelectionExportInput input{std::move(*source_folder),  std::move(*output_folder),
                                  std::move(file_names),      std::move(*extensions),
                                  std::move(media.media),     std::move(media.failures),
                                  to_name_set(std::move(*overwrite)), to_name_set(std::move(*skip))};
  auto joined = context.services.runtime.run_blocking(
      [input = std::move(input), events = context.events] { return sel::run_selection_export(input, *events); });
  return answer_job(std::move(joined), "(selection export)", "export task failed: ");
}

Reply download_annotations(const CommandContext& context) {
  auto access = service_access(context.args);
  if (!access) return access.error().reply();
  auto source_folder = context.args.text("sourceFolder");
  if (!source_folder) return source_folder.error().reply();
  auto selections = context.args.selections("selections");
  if (!selections) return selections.error().reply();
  auto overwrite = context.args.text_list("overwriteFileNames");
  if (!overwrite) return overwrite.error().reply();
  auto skip = context.args.text_list("skipFileNames");
  if (!skip) return skip.error().reply();

  sel::AnnotationMediaResults media = sel::fetch_all_annotation_media(*selections, *access);

  sel::AnnotationDownloadInput input{std::move(*source_folder), std::move(media.media), std::move(media.failures),
                                     to_name_set(std::move(*overwrite)), to_name_set(std::move(*skip))};
  auto joined = context.services.runtime.run_blocking(
      [input = std::move(input), events = context.events] { return sel::run_annotation_download(input, *events); });
  return answer_job(std::move(joined), "(annotation download)", "annotation download task failed: ");
}

}  // namespace quillmere::handlers
