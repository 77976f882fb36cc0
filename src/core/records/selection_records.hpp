#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/json/decode_error.hpp"

namespace quillmere {

class JsonWriter;

struct AnnotationInfo {
  std::optional<std::string> text;
  bool has_audio = false;
  std::optional<std::string> audio_extension;
  bool has_drawing = false;

  friend bool operator==(const AnnotationInfo&, const AnnotationInfo&) = default;
};

struct SelectedPhotoResponse {
  std::string id;
  std::string file_name;
  AnnotationInfo annotation;  // the empty annotation when the service sends none
};

struct SelectionsResponse {
  std::vector<SelectedPhotoResponse> photos;
};

struct SelectedPhoto {
  std::string id;
  std::string file_name;
  AnnotationInfo annotation;

  friend bool operator==(const SelectedPhoto&, const SelectedPhoto&) = default;
};

std::expected<SelectionsResponse, JsonDecodeError> parse_selections_response(std::string_view body);

// The "selections" argument of the export commands, from the parsed invoke arguments. The
// error is the reader's description, which ends the argument error text.
std::expected<std::vector<SelectedPhoto>, std::string> deserialize_selected_photo_list(const nlohmann::json& value);

// The answer of the fetch commands: a JSON array of SelectedPhoto objects.
std::string encode_selected_photos(const std::vector<SelectedPhoto>& photos);
// One photo as {"id","fileName","annotation"}, the annotation always an object.
void serialize_selected_photo(JsonWriter& writer, const SelectedPhoto& photo);
void serialize_annotation_info(JsonWriter& writer, const AnnotationInfo& annotation);

}  // namespace quillmere
