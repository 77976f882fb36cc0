#include "shell/gtk/file_dialog.hpp"

#include <memory>

#include "core/ascii.hpp"
#include "glib/glib_ptr.hpp"
#include "shell/gtk/guarded.hpp"

namespace quillmere::shell {
namespace {

// One open dialog and its call, owned by the dialog's "response" handler. The handler is
// removed when the dialog answers or when its parent window is destroyed first; either way the
// call and the dialog are freed.
struct DialogCall {
  GtkFileChooserNative* dialog;  // owned reference
  GtkWindow* parent;
  gulong parent_handler = 0;
  OpenDialogDone done;

  DialogCall(GtkFileChooserNative* native, GtkWindow* parent_window, OpenDialogDone answer)
      : dialog(native), parent(parent_window), done(std::move(answer)) {}
  DialogCall(const DialogCall&) = delete;
  DialogCall& operator=(const DialogCall&) = delete;
  ~DialogCall() {
    if (parent_handler != 0) g_signal_handler_disconnect(parent, parent_handler);
    g_object_unref(dialog);
  }
};

void free_call(gpointer data, GClosure* /*closure*/) {
  std::unique_ptr<DialogCall> owned(static_cast<DialogCall*>(data));
}

// The dialog goes with its window; destroying it removes its handlers, which frees the call.
void parent_destroyed(GtkWidget* /*parent*/, gpointer data) {
  guarded("file dialog parent", [data] {
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(static_cast<DialogCall*>(data)->dialog));
  });
}

// "*.[jJ][pP][gG]": GTK 3 patterns match letter case exactly.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char ch : extension) {
    const auto c = static_cast<unsigned char>(ch);
    if (ascii_lower(ch) != ascii_upper(ch)) {
      pattern += '[';
      pattern += ascii_lower(ch);
      pattern += ascii_upper(ch);
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// GTK's own words, in the desktop's language from GTK's message catalogue, as the dialog's
// buttons are. GTK 3 has no title of its own for picking a folder; its "Select" is the word of
// that dialog's accept button.
constexpr const char* kGtkDomain = "gtk30";

const char* default_title(bool directory) {
  return directory ? g_dpgettext2(kGtkDomain, "Action name", "Select") : g_dgettext(kGtkDomain, "Select a File");
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    GObjectPtr<GFile> file(G_FILE(item->data));
    GCharPtr path(g_file_get_path(file.get()));
    if (path) paths.emplace_back(path.get());
  }
  g_slist_free(files);
  return paths;
}

void answered(GtkNativeDialog* dialog, gint response, gpointer data) {
  guarded("file dialog response", [&] {
    OpenDialogDone done = std::move(static_cast<DialogCall*>(data)->done);
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
    g_signal_handlers_disconnect_by_data(dialog, data);
    done(std::move(paths));
  });
}

}  // namespace

void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, OpenDialogDone done) {
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = options.title ? options.title->c_str() : default_title(options.directory);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple ? TRUE : FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

  for (const FileFilter& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension == "*" ? "*" : any_case_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }

  if (options.default_path && !options.default_path->empty()) {
    const std::string& path = *options.default_path;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    } else {
      GCharPtr folder(g_path_get_dirname(path.c_str()));
      if (g_file_test(folder.get(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder.get());
    }
  }

  auto call = std::make_unique<DialogCall>(dialog, parent, std::move(done));
  if (parent != nullptr) {
    call->parent_handler = g_signal_connect(parent, "destroy", G_CALLBACK(parent_destroyed), call.get());
  }
  g_signal_connect_data(dialog, "response", G_CALLBACK(answered), call.release(), free_call, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace quillmere::shell
