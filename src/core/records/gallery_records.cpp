/*
 * Maps gallery replies onto their records for the strict reader, and writes gallery answers for
 * the UI. The layouts pair each member with its camelCase key. serialize_gallery_summary writes
 * one summary into a shared writer, and encode_gallery_summaries repeats it over a list through
 * encode_array. encode_publish_result builds a two-key object on its own writer.
 */
#include "core/records/gallery_records.hpp"

#include "core/json/json_array.hpp"
#include "core/json/record_reader.hpp"

namespace quillmere {

template <>
struct RecordLayoutOf<CreateGalleryResponse> {
  static constexpr auto layout =
      record_layout<CreateGalleryResponse>("CreateGalleryResponse", field<&CreateGalleryResponse::id>("id"),
                                         field<&CreateGalleryResponse::access_token>("accessToken"));
};

template <>
struct RecordLayoutOf<GallerySummary> {
  // annotatedCount is the only field here marked Defaulted, so a summary that lacks it keeps the
  // member's initial 0.
  static constexpr auto layout = record_layout<GallerySummary>(
      "GallerySummary", field<&GallerySummary::id>("id"), field<&GallerySummary::name>("name"),
      field<&GallerySummary::access_token>("accessToken"), field<&GallerySummary::created_at>("createdAt"),
      field<&GallerySummary::photo_count>("photoCount"), field<&GallerySummary::selected_count>("selectedCount"),
      field<&GallerySummary::annotated_count>("annotatedCount", FieldPresence::Defaulted),
      field<&GallerySummary::client_reference>("clientReference"),
      field<&GallerySummary::target_selection_count>("targetSelectionCount"),
      field<&GallerySummary::locked_at>("lockedAt"), field<&GallerySummary::style>("style"));
};

template <>
struct RecordLayoutOf<ListGalleriesResponse> {
  // Each element of "galleries" is a GallerySummary, bound by the layout just above.
  static constexpr auto layout = record_layout<ListGalleriesResponse>(
      "ListGalleriesResponse", field<&ListGalleriesResponse::galleries>("galleries"));
};

std::expected<CreateGalleryResponse, JsonDecodeError> parse_create_gallery_response(std::string_view body) {
  return parse_record<CreateGalleryResponse>(body);
}

std::expected<ListGalleriesResponse, JsonDecodeError> parse_list_galleries_response(std::string_view body) {
  return parse_record<ListGalleriesResponse>(body);
}

// Appends to the caller's writer instead of returning text, so encode_gallery_summaries can nest
// it inside an array.
void serialize_gallery_summary(JsonWriter& writer, const GallerySummary& gallery) {
  writer.begin_object();
  writer.key("id").string(gallery.id);
  writer.key("name").string(gallery.name);
  writer.key("accessToken").string(gallery.access_token);
  writer.key("createdAt").string(gallery.created_at);
  writer.key("photoCount").number(gallery.photo_count);
  writer.key("selectedCount").number(gallery.selected_count);
  // Always written as a number, including the 0 kept when the reply left the key out.
  writer.key("annotatedCount").number(gallery.annotated_count);
  // The three optional members go through optional_* writers; the counts and strings around them
  // are written unconditionally.
  writer.key("clientReference").optional_string(gallery.client_reference);
  writer.key("targetSelectionCount").optional_number(gallery.target_selection_count);
  writer.key("lockedAt").optional_string(gallery.locked_at);
  writer.key("style").string(gallery.style);
  writer.end_object();
}

std::string encode_gallery_summaries(const std::vector<GallerySummary>& galleries) {
  return encode_array(galleries, serialize_gallery_summary);
}

// Writes a two-key object, galleryId then url, on a fresh writer.
std::string encode_publish_result(const PublishResult& result) {
  JsonWriter w;
  w.begin_object();
  w.key("galleryId").string(result.gallery_id);
  w.key("url").string(result.url);
  w.end_object();
  return std::move(w).take();
}

}  // namespace quillmere
