/*
 * Reads photo selections from two sources and writes them back for the UI. Service replies are
 * text and go through the strict reader with RecordLayoutOf layouts. The UI's arguments arrive as
 * already parsed nlohmann::json and go through read_json_value with ValueRecordLayoutOf layouts
 * over the same keys. Answers are written with JsonWriter, and each photo nests its annotation
 * object.
 */
#include "core/records/selection_records.hpp"

#include "core/json/json_array.hpp"
#include "core/json/record_reader.hpp"
#include "core/json/value_record_reader.hpp"

namespace quillmere {

// Service replies.

template <>
struct RecordLayoutOf<AnnotationInfo> {
  // The four annotation keys here are the same ones serialize_annotation_info writes.
  static constexpr auto layout = record_layout<AnnotationInfo>(
      "AnnotationInfo", field<&AnnotationInfo::text>("text"), field<&AnnotationInfo::has_audio>("hasAudio"),
      field<&AnnotationInfo::audio_extension>("audioExtension"), field<&AnnotationInfo::has_drawing>("hasDrawing"));
};

template <>
struct RecordLayoutOf<SelectedPhotoResponse> {
  // Only annotation is marked Defaulted; id and fileName carry no such mark.
  static constexpr auto layout = record_layout<SelectedPhotoResponse>(
      "SelectedPhotoResponse", field<&SelectedPhotoResponse::id>("id"),
      field<&SelectedPhotoResponse::file_name>("fileName"),
      field<&SelectedPhotoResponse::annotation>("annotation", FieldPresence::Defaulted));
};

template <>
struct RecordLayoutOf<SelectionsResponse> {
  static constexpr auto layout =
      record_layout<SelectionsResponse>("SelectionsResponse", field<&SelectionsResponse::photos>("photos"));
};

std::expected<SelectionsResponse, JsonDecodeError> parse_selections_response(std::string_view body) {
  return parse_record<SelectionsResponse>(body);
}

// Arguments from the UI.

template <>
struct ValueRecordLayoutOf<AnnotationInfo> {
  // Same keys as the reply layout, but read from an nlohmann::json value rather than from text.
  static constexpr auto layout = value_record_layout<AnnotationInfo>(
      "AnnotationInfo", value_field<&AnnotationInfo::text>("text"), value_field<&AnnotationInfo::has_audio>("hasAudio"),
      value_field<&AnnotationInfo::audio_extension>("audioExtension"),
      value_field<&AnnotationInfo::has_drawing>("hasDrawing"));
};

template <>
struct ValueRecordLayoutOf<SelectedPhoto> {
  // Unlike the reply layout above, annotation carries no Defaulted mark here.
  static constexpr auto layout = value_record_layout<SelectedPhoto>(
      "SelectedPhoto", value_field<&SelectedPhoto::id>("id"), value_field<&SelectedPhoto::file_name>("fileName"),
      value_field<&SelectedPhoto::annotation>("annotation"));
};

std::expected<std::vector<SelectedPhoto>, std::string> deserialize_selected_photo_list(const nlohmann::json& value) {
  std::vector<SelectedPhoto> photos;
  // On failure the reader's message is moved into the error, and the partly filled vector is
  // dropped.
  if (auto status = read_json_value(value, photos); !status) return std::unexpected(std::move(status.error()));
  return photos;
}

// Answers.

void serialize_annotation_info(JsonWriter& writer, const AnnotationInfo& annotation) {
  // text and audioExtension go through optional_string, while the two flags are always written as
  // booleans.
  writer.begin_object();
  writer.key("text").optional_string(annotation.text);
  writer.key("hasAudio").boolean(annotation.has_audio);
  writer.key("audioExtension").optional_string(annotation.audio_extension);
  writer.key("hasDrawing").boolean(annotation.has_drawing);
  writer.end_object();
}

void serialize_selected_photo(JsonWriter& writer, const SelectedPhoto& photo) {
  writer.begin_object();
  writer.key("id").string(photo.id);
  writer.key("fileName").string(photo.file_name);
  // Only the key is written here; serialize_annotation_info then supplies its object value in the
  // same writer.
  writer.key("annotation");
  serialize_annotation_info(writer, photo.annotation);
  writer.end_object();
}

// Each photo is written by serialize_selected_photo through encode_array.
std::string encode_selected_photos(const std::vector<SelectedPhoto>& photos) {
  return encode_array(photos, serialize_selected_photo);
}

}  // namespace quillmere
