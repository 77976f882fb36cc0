/*
 * Reads a WatermarkPreset from the UI's parsed JSON, using custom readers for its position and its
 * content. A position is a name from a fixed list, given plain or as a one-key object whose value
 * is null. Content is tagged by "kind", either as an object or as an array whose first element is
 * the tag. The custom readers word their errors in the same style as value_invalid_type. The
 * layout at the end plugs them in with value_field_with beside the ordinary fields.
 */
#include "core/records/watermark_preset.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "core/json/value_record_reader.hpp"

namespace quillmere {
namespace {

// A name's index is cast to WatermarkPosition, so this list has to follow the enum's order.
constexpr std::array<std::string_view, 7> kPositionNames{"topLeft", "topRight", "bottomLeft", "bottomRight",
                                                         "center",  "auto",     "random"};

// Lists every accepted name. For "middle" the text is: unknown variant `middle`, expected one of
// `topLeft`, `topRight`, `bottomLeft`, `bottomRight`, `center`, `auto`, `random`.
std::unexpected<std::string> unknown_position(const std::string& name) {
  std::string message = "unknown variant `" + name + "`, expected one of ";
  for (std::size_t i = 0; i < kPositionNames.size(); ++i) {
    if (i > 0) message += ", ";
    message.append("`").append(kPositionNames[i]).append("`");
  }
  return std::unexpected(std::move(message));
}

std::expected<WatermarkPosition, std::string> match_watermark_position_name(const std::string& name) {
  for (std::size_t i = 0; i < kPositionNames.size(); ++i) {
    // The comparison is exact and case-sensitive; "bottomLeft" matches at index 2 and becomes that
    // enum value.
    if (kPositionNames[i] == name) return static_cast<WatermarkPosition>(i);
  }
  return unknown_position(name);
}

// A plain name, or an object whose single key is the name and whose value is null.
std::expected<WatermarkPosition, std::string> deserialize_watermark_position(const nlohmann::json& value) {
  if (value.is_string()) return match_watermark_position_name(value.get_ref<const std::string&>());
  if (!value.is_object()) return value_invalid_type(value, "string or map");
  // An empty object and an object with two keys both fail here, before any name is looked at.
  if (value.size() != 1) return std::unexpected(std::string("invalid value: map, expected map with a single key"));
  const auto entry = value.items().begin();
  // The name is checked before its value, so {"nowhere":1} reports the unknown name rather than
  // the non-null value.
  auto position = match_watermark_position_name(entry.key());
  if (!position) return position;
  if (!entry.value().is_null()) return value_invalid_type(entry.value(), "unit");
  return position;
}

std::expected<WatermarkContent::Kind, std::string> match_watermark_content_kind(const nlohmann::json& tag) {
  // The tag must be a string; a number or null fails as an invalid type.
  if (!tag.is_string()) return value_invalid_type(tag, "variant identifier");
  const auto& name = tag.get_ref<const std::string&>();
  if (name == "text") return WatermarkContent::Kind::Text;
  if (name == "logo") return WatermarkContent::Kind::Logo;
  return std::unexpected("unknown variant `" + name + "`, expected `text` or `logo`");
}

// Used only in the length message of the array form.
std::string_view variant_name(WatermarkContent::Kind kind) {
  return kind == WatermarkContent::Kind::Text ? "struct variant WatermarkContent::Text"
                                              : "struct variant WatermarkContent::Logo";
}

std::expected<std::string, std::string> read_variant_text(const nlohmann::json& value) {
  if (!value.is_string()) return value_invalid_type(value, "a string");
  return value.get<std::string>();
}

// The variant's one field from the entries kept beside "kind" (object form).
std::expected<WatermarkContent, std::string> deserialize_variant_from_map(WatermarkContent::Kind kind,
                                                                          const nlohmann::json& object) {
  // Text content reads its "text" key and logo content its "path" key.
  const std::string_view key = kind == WatermarkContent::Kind::Text ? "text" : "path";
  // Every other key, "kind" among them, is passed over; the matching key's value must be a string.
  for (const auto& [name, item] : object.items()) {
    if (name != key) continue;
    auto text = read_variant_text(item);
    if (!text) return std::unexpected(std::move(text.error()));
    return WatermarkContent{kind, std::move(*text)};
  }
  return std::unexpected("missing field `" + std::string(key) + "`");
}

// The variant's one field from the elements after the tag (array form).
std::expected<WatermarkContent, std::string> deserialize_variant_from_seq(WatermarkContent::Kind kind,
                                                                          const nlohmann::json& array) {
  // The caller has already refused an empty array, so rest counts the elements after the tag
  // without underflow.
  const std::size_t rest = array.size() - 1;
  if (rest == 0) {
    return std::unexpected("invalid length 0, expected " + std::string(variant_name(kind)) + " with 1 element");
  }
  // The first element after the tag is checked before the length. So ["text",5,"x"] reports a type
  // error, while ["text","a","b"] gives "invalid length 2, expected 1 element in sequence".
  auto text = read_variant_text(array[1]);
  if (!text) return std::unexpected(std::move(text.error()));
  if (rest > 1) return std::unexpected("invalid length " + std::to_string(rest) + ", expected 1 element in sequence");
  return WatermarkContent{kind, std::move(*text)};
}

// Tagged by "kind": {"kind":"text","text":…} / {"kind":"logo","path":…}, or ["text", …].
std::expected<WatermarkContent, std::string> deserialize_watermark_content(const nlohmann::json& value) {
  if (value.is_object()) {
    // Only "kind" selects the variant, wherever it sits among the object's keys.
    const auto tag = value.find("kind");
    if (tag == value.end()) return std::unexpected(std::string("missing field `kind`"));
    auto kind = match_watermark_content_kind(*tag);
    if (!kind) return std::unexpected(std::move(kind.error()));
    return deserialize_variant_from_map(*kind, value);
  }
  if (value.is_array()) {
    // An empty array is reported the same way as an object with no tag.
    if (value.empty()) return std::unexpected(std::string("missing field `kind`"));
    auto kind = match_watermark_content_kind(value[0]);
    if (!kind) return std::unexpected(std::move(kind.error()));
    return deserialize_variant_from_seq(*kind, value);
  }
  // Any other JSON type, such as a string, a number or null, fails here.
  return value_invalid_type(value, "internally tagged enum WatermarkContent");
}

}  // namespace

template <>
struct ValueRecordLayoutOf<WatermarkPreset> {
  // content and position use the custom readers above, and the other four members use the ordinary
  // value fields.
  static constexpr auto layout = value_record_layout<WatermarkPreset>(
      "WatermarkPreset", value_field_with<&WatermarkPreset::content, &deserialize_watermark_content>("content"),
      value_field_with<&WatermarkPreset::position, &deserialize_watermark_position>("position"),
      value_field<&WatermarkPreset::opacity>("opacity"), value_field<&WatermarkPreset::scale>("scale"),
      value_field<&WatermarkPreset::margin>("margin"), value_field<&WatermarkPreset::max_dimension>("maxDimension"));
};

// The layout drives read_json_value, and its error text is returned unchanged.
std::expected<WatermarkPreset, std::string> read_watermark_preset(const nlohmann::json& value) {
  WatermarkPreset preset;
  if (auto status = read_json_value(value, preset); !status) return std::unexpected(std::move(status.error()));
  return preset;
}

}  // namespace quillmere
