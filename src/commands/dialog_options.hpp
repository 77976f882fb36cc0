#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dot, matched in any letter case
};

struct OpenDialogOptions {
  bool directory = false;
  bool multiple = false;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
  std::optional<std::string> title;
};

// The "options" of the dialog plugin's open call (absent or null: the defaults). An optional
// key may be absent or null; anything of the wrong kind gives the rejection text.
std::expected<OpenDialogOptions, std::string> read_dialog_options(const nlohmann::json& args);

}  // namespace quillmere
