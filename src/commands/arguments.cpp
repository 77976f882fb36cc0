/*
 * Reads typed arguments out of an invoke call's payload, which holds either JSON or raw bytes.
 * Each reader first looks the key up through value in a JSON object, then checks the value's JSON
 * type and converts it. Every failure passes through error into one message that names the key,
 * the command and the reason. ArgumentError::reply sends that message back as a rejected JSON
 * string.
 */
#include "commands/arguments.hpp"

#include "core/json/json_writer.hpp"
#include "core/json/value_record_reader.hpp"

namespace quillmere {

Reply ArgumentError::reply() const { return Reply::reject(json_string(message)); }

ArgumentError Arguments::error(std::string_view key, std::string_view reason) const {
  std::string message = "invalid args `";
  // Key "apiKey", command "upload_logo" and reason "r" give "invalid args `apiKey` for command
  // `upload_logo`: r".
  message.append(key).append("` for command `").append(command_).append("`: ").append(reason);
  return ArgumentError{std::move(message)};
}

ArgResult<const nlohmann::json*> Arguments::value(std::string_view key) const {
  // A bytes payload has no keys, so every lookup fails on it with its own reason.
  if (std::holds_alternative<RawPayload>(args_)) {
    return std::unexpected(error(key, "command " + std::string(command_) + " expected a value for key " +
                                          std::string(key) + " but the IPC call used a bytes payload"));
  }
  const auto& object = std::get<nlohmann::json>(args_);
  // A JSON payload that is not an object is treated like an object without the key.
  if (object.is_object()) {
    const auto it = object.find(key);
    // The pointer points into the call's own payload, so it is valid only while args_ is.
    if (it != object.end()) return &*it;
  }
  return std::unexpected(
      error(key, "command " + std::string(command_) + " missing required key " + std::string(key)));
}

ArgResult<std::string> Arguments::text(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::unexpected(std::move(v.error()));
  if (!(*v)->is_string()) {
    return std::unexpected(error(key, "invalid type: " + describe_json_value(**v) + ", expected a string"));
  }
  return (*v)->get<std::string>();
}

ArgResult<std::optional<std::string>> Arguments::optional_text(std::string_view key) const {
  auto v = value(key);
  // Only a key missing from a JSON payload means none; on a bytes payload an optional argument is
  // still an error.
  if (!v) {
    if (std::holds_alternative<RawPayload>(args_)) return std::unexpected(std::move(v.error()));
    return std::optional<std::string>();
  }
  if ((*v)->is_null()) return std::optional<std::string>();
  if (!(*v)->is_string()) {
    return std::unexpected(error(key, "invalid type: " + describe_json_value(**v) + ", expected a string"));
  }
  return std::optional<std::string>((*v)->get<std::string>());
}

ArgResult<std::optional<std::uint32_t>> Arguments::optional_u32(std::string_view key) const {
  auto v = value(key);
  if (!v) {
    if (std::holds_alternative<RawPayload>(args_)) return std::unexpected(std::move(v.error()));
    return std::optional<std::uint32_t>();
  }
  std::optional<std::uint32_t> out;
  // Null, type and range checks are left to read_json_value, whose message becomes the reason.
  if (auto read = read_json_value(**v, out); !read) return std::unexpected(error(key, read.error()));
  return out;
}

ArgResult<std::vector<std::string>> Arguments::text_list(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::unexpected(std::move(v.error()));
  if (!(*v)->is_array()) {
    return std::unexpected(error(key, "invalid type: " + describe_json_value(**v) + ", expected a sequence"));
  }
  std::vector<std::string> out;
  out.reserve((*v)->size());
  // The first item that is not a string rejects the whole list; ["a", 1] fails at 1.
  for (const auto& item : **v) {
    if (!item.is_string()) {
      return std::unexpected(error(key, "invalid type: " + describe_json_value(item) + ", expected a string"));
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

ArgResult<bool> Arguments::boolean(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::unexpected(std::move(v.error()));
  if (!(*v)->is_boolean()) {
    return std::unexpected(error(key, "invalid type: " + describe_json_value(**v) + ", expected a boolean"));
  }
  return (*v)->get<bool>();
}

ArgResult<std::vector<SelectedPhoto>> Arguments::selections(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::unexpected(std::move(v.error()));
  // Selections and presets are decoded by their record readers, and their messages are wrapped
  // with the key.
  auto list = deserialize_selected_photo_list(**v);
  if (!list) return std::unexpected(error(key, list.error()));
  return std::move(*list);
}

ArgResult<WatermarkPreset> Arguments::preset(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::unexpected(std::move(v.error()));
  auto preset = read_watermark_preset(**v);
  if (!preset) return std::unexpected(error(key, preset.error()));
  return std::move(*preset);
}

}  // namespace quillmere
