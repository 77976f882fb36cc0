#include "commands/handlers.hpp"
#include "core/records/gallery_records.hpp"
#include "gallery/gallery_management.hpp"

namespace quillmere::handlers {
namespace {

// The encoded value of a success, or the error's rejection.
template <typename T, typename Encode>
Reply answer(const Result<T>& result, Encode&& encode) {
  return result ? Reply::resolve(encode(*result)) : Reply::error(result.error());
}

// null for a success, or the error's rejection.
Reply answer_null(const Status& status) { return status ? Reply::resolve("null") : Reply::error(status.error()); }

}  // namespace

Reply list_galleries(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  const auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  return answer(gallery::list_galleries(*server_url, *api_key), encode_gallery_summaries);
}

Reply delete_gallery(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  const auto gallery_id = context.args.text("galleryId");
  if (!gallery_id) return gallery_id.error().reply();
  const auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  return answer_null(gallery::delete_gallery(*server_url, *gallery_id, *api_key));
}

Reply unlock_gallery(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  const auto gallery_id = context.args.text("galleryId");
  if (!gallery_id) return gallery_id.error().reply();
  const auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  return answer_null(gallery::unlock_gallery(*server_url, *gallery_id, *api_key));
}

}  // namespace quillmere::handlers
