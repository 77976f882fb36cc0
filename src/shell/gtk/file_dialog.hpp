#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/dialog_options.hpp"

namespace quillmere::shell {

// The chosen paths; empty when the user cancelled.
using OpenDialogDone = std::move_only_function<void(std::vector<std::string>)>;

// Shows the desktop's native open dialog for files or folders, modal to `parent`, and calls
// `done` on the main thread once it is answered. A dialog still open when `parent` is destroyed
// is closed with it and `done` is released uncalled.
void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, OpenDialogDone done);

}  // namespace quillmere::shell
