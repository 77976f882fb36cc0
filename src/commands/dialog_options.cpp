/*
 * Turns the "options" member of an open-dialog call's JSON arguments into OpenDialogOptions.
 * Absent or null members keep their defaults, present ones must have the right JSON type, and the
 * first wrong value ends the read with a message. Filters are read one by one, and each needs a
 * text name and a list of text extensions.
 */
#include "commands/dialog_options.hpp"

#include <utility>

namespace quillmere {
namespace {

using Object = nlohmann::json::object_t;
using Array = nlohmann::json::array_t;

// The value under `key`; none when the key is absent or its value is null.
const nlohmann::json* member(const Object& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->second.is_null() ? nullptr : &it->second;
}

std::expected<FileFilter, std::string> read_filter(const nlohmann::json& filter) {
  const std::string malformed = "invalid dialog options: a filter needs a name and extensions";
  // {"name": "Images", "extensions": ["jpg", "png"]} is read. A missing name, or extensions given
  // as a single string, gives the malformed message.
  if (!filter.is_object()) return std::unexpected(malformed);
  const Object& fields = filter.get_ref<const Object&>();
  const auto name = fields.find("name");
  const auto extensions = fields.find("extensions");
  if (name == fields.end() || !name->second.is_string() || extensions == fields.end() ||
      !extensions->second.is_array()) {
    return std::unexpected(malformed);
  }
  FileFilter parsed{name->second.get<std::string>(), {}};
  // The first extension that is not a text rejects the filter, and with it all the options.
  for (const nlohmann::json& extension : extensions->second.get_ref<const Array&>()) {
    if (!extension.is_string()) return std::unexpected("invalid dialog options: extensions must be texts");
    parsed.extensions.push_back(extension.get<std::string>());
  }
  return parsed;
}

}  // namespace

std::expected<OpenDialogOptions, std::string> read_dialog_options(const nlohmann::json& args) {
  OpenDialogOptions options;
  const nlohmann::json* given = args.is_object() ? member(args.get_ref<const Object&>(), "options") : nullptr;
  // Arguments that are not an object, or that lack "options" or have it null, give all defaults.
  if (given == nullptr) return options;
  if (!given->is_object()) return std::unexpected("invalid dialog options: expected an object");
  const Object& fields = given->get_ref<const Object&>();

  const std::string wrong_type = "invalid dialog options: wrong value type";
  // The two booleans and then the two texts are checked by key. "multiple": "yes" fails with the
  // wrong-type message, which does not name the key.
  for (auto [key, out] : {std::pair{"directory", &options.directory}, std::pair{"multiple", &options.multiple}}) {
    const nlohmann::json* value = member(fields, key);
    if (value == nullptr) continue;
    if (!value->is_boolean()) return std::unexpected(wrong_type);
    *out = value->get<bool>();
  }
  for (auto [key, out] : {std::pair{"defaultPath", &options.default_path}, std::pair{"title", &options.title}}) {
    const nlohmann::json* value = member(fields, key);
    if (value == nullptr) continue;
    if (!value->is_string()) return std::unexpected(wrong_type);
    *out = value->get<std::string>();
  }
  if (const nlohmann::json* filters = member(fields, "filters"); filters != nullptr) {
    if (!filters->is_array()) return std::unexpected("invalid dialog options: filters must be a list");
    for (const nlohmann::json& filter : filters->get_ref<const Array&>()) {
      auto parsed = read_filter(filter);
      if (!parsed) return std::unexpected(parsed.error());
      options.filters.push_back(std::move(*parsed));
    }
  }
  return options;
}

}  // namespace quillmere
