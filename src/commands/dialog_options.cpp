#include "commands/dialog_options.hpp"

namespace quillmere {
namespace {

bool absent(const nlohmann::json& object, const char* key, nlohmann::json::const_iterator& found) {
  found = object.find(key);
  return found == object.end() || found->is_null();
}

std::expected<FileFilter, std::string> read_filter(const nlohmann::json& filter) {
  if (!filter.is_object()) return std::unexpected("invalid dialog options: a filter needs a name and extensions");
  const auto name = filter.find("name");
  const auto extensions = filter.find("extensions");
  if (name == filter.end() || !name->is_string() || extensions == filter.end() || !extensions->is_array()) {
    return std::unexpected("invalid dialog options: a filter needs a name and extensions");
  }
  FileFilter parsed{name->get<std::string>(), {}};
  for (const nlohmann::json& extension : *extensions) {
    if (!extension.is_string()) return std::unexpected("invalid dialog options: extensions must be texts");
    parsed.extensions.push_back(extension.get<std::string>());
  }
  return parsed;
}

}  // namespace

std::expected<OpenDialogOptions, std::string> read_dialog_options(const nlohmann::json& args) {
  OpenDialogOptions options;
  nlohmann::json::const_iterator given;
  if (!args.is_object() || absent(args, "options", given)) return options;
  if (!given->is_object()) return std::unexpected("invalid dialog options: expected an object");

  const std::string wrong_type = "invalid dialog options: wrong value type";
  nlohmann::json::const_iterator it;
  for (auto [key, out] : {std::pair{"directory", &options.directory}, std::pair{"multiple", &options.multiple}}) {
    if (absent(*given, key, it)) continue;
    if (!it->is_boolean()) return std::unexpected(wrong_type);
    *out = it->get<bool>();
  }
  for (auto [key, out] : {std::pair{"defaultPath", &options.default_path}, std::pair{"title", &options.title}}) {
    if (absent(*given, key, it)) continue;
    if (!it->is_string()) return std::unexpected(wrong_type);
    *out = it->get<std::string>();
  }
  if (!absent(*given, "filters", it)) {
    if (!it->is_array()) return std::unexpected("invalid dialog options: filters must be a list");
    for (const nlohmann::json& filter : *it) {
      auto parsed = read_filter(filter);
      if (!parsed) return std::unexpected(parsed.error());
      options.filters.push_back(std::move(*parsed));
    }
  }
  return options;
}

}  // namespace quillmere
