/*
 * Launches a URL with the desktop's default handler asynchronously; the completion callback takes
 * over the heap-held `done`, reports the GIO error text or success, and frees it.
 */
#include "shell/gtk/system_opener.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "glib/glib_ptr.hpp"
#include "shell/gtk/guarded.hpp"

namespace quillmere::shell {
namespace {

using Done = std::move_only_function<void(std::expected<void, std::string>)>;

void launched(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  // Owned from the first line, so `done` is freed even if it throws; the error is taken before
  // guarded runs, so a throwing `done` cannot leave it unfreed.
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GError* raw_error = nullptr;
  g_app_info_launch_default_for_uri_finish(result, &raw_error);
  GErrorPtr error(raw_error);
  guarded("system opener", [&] {
    if (error) {
      (*done)(std::unexpected(std::string(error->message)));
    } else {
      (*done)({});
    }
  });
}

}  // namespace

void open_with_system_handler(const std::string& url, Done done) {
  GdkDisplay* display = gdk_display_get_default();
  // With no display, no launch context is passed.
  GObjectPtr<GdkAppLaunchContext> launch(display != nullptr ? gdk_display_get_app_launch_context(display) : nullptr);
  auto owned = std::make_unique<Done>(std::move(done));
  // Ownership of `done` passes to launched through the user data.
  g_app_info_launch_default_for_uri_async(url.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), nullptr, launched,
                                          owned.release());
}

}  // namespace quillmere::shell
