/*
 * Encodes each publish progress alternative as compact JSON and sends it on the publish channel.
 * progress_json dispatches to the write_fields overload that matches the alternative held.
 */
#include "publish/publish_progress.hpp"

#include "core/json/progress_json.hpp"

namespace quillmere {
namespace {

using namespace publish_progress;

void write_fields(JsonWriter& w, const Started& p) { write_started(w, p.total); }

void write_fields(JsonWriter& w, const PhotoUploaded& p) {
  write_per_file(w, "photoUploaded", p.file_name, p.index, p.total);
}

// "attempt" is the number of the coming try and "attempts" is the maximum, e.g. 2 of 3 after the
// first transient failure.
void write_fields(JsonWriter& w, const UploadRetrying& p) {
  w.key("status").string("uploadRetrying");
  w.key("fileName").string(p.file_name).key("attempt").number(p.attempt).key("attempts").number(p.attempts);
}

void write_fields(JsonWriter& w, const Interrupted& p) {
  w.key("status").string("interrupted");
  w.key("galleryId").string(p.gallery_id).key("galleryName").string(p.gallery_name);
  w.key("uploaded").number(p.uploaded).key("total").number(p.total).key("url").string(p.url);
}

void write_fields(JsonWriter& w, const Finished& p) {
  w.key("status").string("finished").key("galleryId").string(p.gallery_id).key("url").string(p.url);
}

}  // namespace

// The generic lambda lets overload resolution choose write_fields for each alternative, so adding
// an alternative without an overload fails to compile.
std::string encode_publish_progress(const PublishProgress& progress) {
  return progress_json(progress, [](JsonWriter& w, const auto& p) { write_fields(w, p); });
}

std::expected<void, std::string> emit_publish_progress(EventSink& events, PublishProgress progress) {
  return events.emit(kPublishProgressChannel, encode_publish_progress(progress));
}

}  // namespace quillmere
