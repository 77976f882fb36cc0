/*
 * Gallery management commands: each pulls its string arguments through an ArgumentPuller, answers
 * the first argument failure as a rejection, and otherwise calls the gallery layer. Listing
 * encodes its summaries; deleting and unlocking share one body that answers null or the call's
 * error.
 */
#include "commands/handlers.hpp"
#include "core/records/gallery_records.hpp"
#include "gallery/gallery_management.hpp"

namespace quillmere::handlers {
namespace {

using GalleryCall = Status (*)(std::string_view, std::string_view, const std::string&);

// The two one-gallery commands: serverUrl, galleryId, apiKey, then null or the error.
Reply on_one_gallery(const CommandContext& context, GalleryCall call) {
  // All three pulls run before one failed() check, and the names given are the JSON keys read; the
  // puller's error is the reply.
  std::string server_url, gallery_id, api_key;
  ArgumentPuller pull(context.args);
  pull(server_url, &Arguments::text, "serverUrl");
  pull(gallery_id, &Arguments::text, "galleryId");
  pull(api_key, &Arguments::text, "apiKey");
  if (pull.failed()) return pull.error().reply();
  // call is gallery::delete_gallery or gallery::unlock_gallery; a success answers JSON null.
  return Reply::null_or(call(server_url, gallery_id, api_key));
}

}  // namespace

Reply list_galleries(const CommandContext& context) {
  std::string server_url, api_key;
  ArgumentPuller pull(context.args);
  pull(server_url, &Arguments::text, "serverUrl");
  pull(api_key, &Arguments::text, "apiKey");
  if (pull.failed()) return pull.error().reply();
  // A failed listing rejects with its AppError value; a success resolves with the text from
  // encode_gallery_summaries.
  return Reply::encoded(gallery::list_galleries(server_url, api_key), encode_gallery_summaries);
}

Reply delete_gallery(const CommandContext& context) { return on_one_gallery(context, gallery::delete_gallery); }

Reply unlock_gallery(const CommandContext& context) { return on_one_gallery(context, gallery::unlock_gallery); }

}  // namespace quillmere::handlers
