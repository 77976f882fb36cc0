/*
 * Gallery publishing: fifteen arguments fill one PublishRequest, then run_publish does the work
 * with the runtime, the caller's event sink and the face placer factory. Its result or its
 * AppError becomes the reply.
 */
#include "commands/handlers.hpp"
#include "core/records/gallery_records.hpp"
#include "face/face_placer.hpp"
#include "publish/publish_run.hpp"

namespace quillmere::handlers {
namespace {

// Pulls the fifteen arguments in the table's order; the first failure ends the call.
ArgResult<PublishRequest> pull_publish_request(const Arguments& args) {
  // The request is built in place; on any pull failure it is discarded and the puller's error is
  // returned.
  PublishRequest r;
  ArgumentPuller pull(args);
  pull(r.server_url, &Arguments::text, "serverUrl");
  pull(r.public_base_url, &Arguments::text, "publicBaseUrl");
  pull(r.gallery.name, &Arguments::text, "name");
  pull(r.gallery.subtitle, &Arguments::optional_text, "subtitle");
  pull(r.gallery.date, &Arguments::optional_text, "date");
  pull(r.gallery.client_reference, &Arguments::optional_text, "clientReference");
  // subtitle, date, clientReference, style and targetSelectionCount are optional arguments; the
  // three allow flags are required booleans.
  pull(r.gallery.target_selection_count, &Arguments::optional_u32, "targetSelectionCount");
  pull(r.gallery.style, &Arguments::optional_text, "style");
  pull(r.gallery.allow_text_annotations, &Arguments::boolean, "allowTextAnnotations");
  pull(r.gallery.allow_audio_annotations, &Arguments::boolean, "allowAudioAnnotations");
  pull(r.gallery.allow_drawing_annotations, &Arguments::boolean, "allowDrawingAnnotations");
  pull(r.source_folder, &Arguments::text, "sourceFolder");
  pull(r.extensions, &Arguments::text_list, "extensions");
  pull(r.preset, &Arguments::preset, "preset");
  pull(r.api_key, &Arguments::text, "apiKey");
  if (pull.failed()) return std::unexpected(pull.error());
  return r;
}

}  // namespace

Reply publish_gallery(const CommandContext& context) {
  auto request = pull_publish_request(context.args);
  if (!request) return request.error().reply();

  // The event sink is dereferenced here, so the call's events pointer must be set; the run emits
  // to the calling window's sink.
  PublishServices services{context.services.runtime, *context.events, &face::make_face_placer};
  auto result = run_publish(*request, services);
  // A failed run rejects with its AppError value; a success resolves with the encoded publish
  // result.
  if (!result) return Reply::error(std::move(result.error()));
  return Reply::resolve(encode_publish_result(*result));
}

}  // namespace quillmere::handlers
