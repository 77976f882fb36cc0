#include "shell/gtk/shell.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdio>

#include "core/exception_text.hpp"
#include "core/json/json_writer.hpp"
#include "embedded/bridge_init_js.hpp"
#include "shell/bridge/bridge_protocol.hpp"
#include "shell/config/content_security_policy.hpp"
#include "shell/config/preferred_languages.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/pending_reply.hpp"

namespace quillmere::shell {
namespace {

constexpr const char* kMessageHandler = "quillmere";

// A private folder for the web view's persistent data, created with mode 0700.
std::expected<std::string, std::string> private_folder(const char* base, std::string_view identifier) {
  GCharPtr path(g_build_filename(base, std::string(identifier).c_str(), nullptr));
  if (g_mkdir_with_parents(path.get(), 0700) != 0 || g_chmod(path.get(), 0700) != 0) {
    return std::unexpected("cannot create the data folder " + std::string(path.get()) + ": " + g_strerror(errno));
  }
  return std::string(path.get());
}

// Runs `script` at the start of every page of the application's own origin, before its scripts.
void add_page_script(WebKitUserContentManager* content, const std::string& script) {
  const std::string own_pages = std::string(kAppOrigin) + "/*";
  const char* const allow_list[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list,
                                                         nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
}

std::optional<std::string> environment_variable(std::string_view name) {
  const char* value = g_getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

gboolean decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer /*data*/) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && is_app_url(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      break;
  }
  return FALSE;
}

GtkWidget* refuse_new_window(WebKitWebView* /*view*/, WebKitNavigationAction* /*action*/, gpointer /*data*/) {
  return nullptr;
}

void refuse_download(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer /*data*/) {
  webkit_download_cancel(download);
}

void load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Bridge*>(data)->page_replaced();
}

// The page's postMessage: answered through the promise it returned, always with an envelope.
gboolean message_received(WebKitUserContentManager* /*manager*/, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer data) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  PageAnswer answer = [pending](bool ok, std::string json) {
    pending->answer(ok ? envelope_ok(json) : envelope_error(json));
  };
  if (!jsc_value_is_string(value)) {
    answer(false, json_string("invalid invoke message"));
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  // Nothing may unwind into WebKit: a failure rejects the promise (unless already answered).
  try {
    static_cast<Bridge*>(data)->receive(text.get(), std::move(answer));
  } catch (...) {
    const std::string failure = "invoke failed: " + exception_text(std::current_exception());
    std::fprintf(stderr, "quillmere: %s\n", failure.c_str());
    pending->answer(envelope_error(json_string(failure)));
  }
  return TRUE;
}

GdkPixbuf* decode_icon(std::span<const std::uint8_t> png) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  return pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

void configure_window(GtkWindow* window, const AppContext& context) {
  const WindowSettings& settings = context.config.window;
  gtk_window_set_title(window, std::string(settings.title).c_str());
  gtk_window_set_default_size(window, static_cast<gint>(settings.width), static_cast<gint>(settings.height));
  gtk_window_set_resizable(window, settings.resizable ? TRUE : FALSE);
  gtk_window_set_deletable(window, settings.closable ? TRUE : FALSE);
  gtk_window_set_decorated(window, settings.decorations ? TRUE : FALSE);
  gtk_window_set_keep_above(window, settings.always_on_top ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_accept_focus(window, TRUE);
  gtk_window_set_focus_on_map(window, settings.focused ? TRUE : FALSE);
  GObjectPtr<GdkPixbuf> icon(decode_icon(context.default_window_icon));
  if (icon) gtk_window_set_icon(window, icon.get());
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
}

}  // namespace

ShellBuilder& ShellBuilder::opener_plugin(bool link_clicks) {
  plugins_.opener = true;
  plugins_.opener_link_clicks = link_clicks;
  return *this;
}

ShellBuilder& ShellBuilder::dialog_plugin() {
  plugins_.dialog = true;
  return *this;
}

ShellBuilder& ShellBuilder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

ShellBuilder& ShellBuilder::automation(bool allowed) {
  automation_ = allowed;
  return *this;
}

std::expected<void, std::string> ShellBuilder::run(const AppContext& context) {
  const std::string identifier(context.config.identifier);
  g_set_prgname(identifier.c_str());
  g_set_application_name(std::string(context.config.product_name).c_str());
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");

  auto data_dir = private_folder(g_get_user_data_dir(), identifier);
  if (!data_dir) return std::unexpected(data_dir.error());
  auto cache_dir = private_folder(g_get_user_cache_dir(), identifier);
  if (!cache_dir) return std::unexpected(cache_dir.error());

  GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir->c_str(), "base-cache-directory",
                   cache_dir->c_str(), nullptr)));
  GObjectPtr<WebKitWebContext> web_context(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  register_asset_scheme(web_context.get(), context.assets);
  g_signal_connect(web_context.get(), "download-started", G_CALLBACK(refuse_download), nullptr);

  auto bridge = std::make_shared<Bridge>(context, plugins_, handler_);

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  if (plugins_.opener && plugins_.opener_link_clicks) {
    const std::span<const std::uint8_t> source = embedded::bridge_init_js();
    add_page_script(content.get(), std::string(source.begin(), source.end()));
  }
  // The web view reports one language only; the page gets the user's whole list.
  add_page_script(content.get(), preferred_languages_script(preferred_languages(environment_variable)));
  g_signal_connect(content.get(), "script-message-with-reply-received::quillmere", G_CALLBACK(message_received),
                   bridge.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), kMessageHandler, nullptr);

  WebKitSettings* settings = webkit_settings_new();
#ifdef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // A page of forms and text gains nothing from composited layers: without them the first frame
  // costs about 30% less CPU and the idle processes hold about 115 MiB less (no GL surfaces).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  GtkWidget* view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                                   "user-content-manager", content.get(), "settings", settings,
                                                   "is-controlled-by-automation", automation_ ? TRUE : FALSE,
                                                   nullptr));
  g_object_unref(settings);
  WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_window), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), bridge.get());
  // Files dropped on the window do nothing.
  gtk_drag_dest_unset(view_widget);

  GtkWidget* window_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_widget);
  configure_window(window, context);
  gtk_container_add(GTK_CONTAINER(window), view_widget);
  g_signal_connect(window_widget, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  bridge->attach(view, window);
  if (automation_) accept_automation(web_context.get(), view, context);

  const std::string start_page = std::string(kAppOrigin) + "/";
  webkit_web_view_load_uri(view, start_page.c_str());
  if (context.config.window.visible) gtk_widget_show_all(window_widget);

  gtk_main();

  g_signal_handlers_disconnect_by_data(content.get(), bridge.get());
  return {};
}

}  // namespace quillmere::shell
