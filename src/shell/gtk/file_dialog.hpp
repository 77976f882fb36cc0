#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::shell {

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

// The chosen paths; empty when the user cancelled.
using OpenDialogDone = std::move_only_function<void(std::vector<std::string>)>;

// Shows the desktop's native open dialog for files or folders, modal to `parent`, and calls
// `done` on the main thread once it is answered.
void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, OpenDialogDone done);

}  // namespace quillmere::shell
