/*
 * Builds and runs the GTK application that hosts the web view. ShellBuilder collects plugins, the
 * invoke handler, automation permission and arguments, and run hands them to a Session on its
 * stack that both application signals share. GApplication calls local_options first, which answers
 * --version, notes --automation and opens the display; activate then builds the window once
 * through Session::open_window and only presents it afterwards. open_window makes private data and
 * cache folders, a web context with the asset scheme, a content manager whose "quillmere" messages
 * go to the Bridge, and a locked-down web view inside the window. Failures are kept in
 * Session::failure and returned by run in place of the exit status.
 */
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
#include "glib/glib_ptr.hpp"
#include "shell/gtk/guarded.hpp"
#include "shell/gtk/pending_reply.hpp"

namespace quillmere::shell {
namespace {

// Must match the detail of the "script-message-with-reply-received::quillmere" signal connected in
// open_window; a different name would leave the page's messages without a receiver.
constexpr const char* kMessageHandler = "quillmere";

// A private folder for the web view's persistent data, created with mode 0700.
std::expected<std::string, std::string> private_folder(const char* base, std::string_view identifier) {
  GCharPtr path(g_build_filename(base, std::string(identifier).c_str(), nullptr));
  // The chmod also narrows a folder that already existed with a wider mode, which
  // g_mkdir_with_parents leaves unchanged; errno names whichever of the two calls failed.
  if (g_mkdir_with_parents(path.get(), 0700) != 0 || g_chmod(path.get(), 0700) != 0) {
    return std::unexpected("cannot create the data folder " + std::string(path.get()) + ": " + g_strerror(errno));
  }
  return std::string(path.get());
}

// Runs `script` at the start of every page of the application's own origin, before its scripts.
void add_page_script(WebKitUserContentManager* content, const std::string& script) {
  // The allow list keeps the script off every page outside the application's origin, and only the
  // top frame gets it.
  const std::string own_pages = std::string(kAppOrigin) + "/*";
  const char* const allow_list[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list,
                                                         nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  // The content manager was handed the script, so this function's reference is dropped at once.
  webkit_user_script_unref(user_script);
}

// Passed to preferred_languages as its lookup: an unset variable gives nullopt, a set but empty
// one gives an empty string.
std::optional<std::string> environment_variable(std::string_view name) {
  const char* value = g_getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

gboolean decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer /*data*/) {
  // FALSE leaves the decision to WebKit's default handling; TRUE means this handler has already
  // decided.
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // Only application URLs load in the view; any other navigation, a null URI included, is
      // ignored.
      if (uri != nullptr && is_app_url(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    // Responses fall through to default handling.
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      break;
  }
  return FALSE;
}

// Returning null to "create" makes no new web view, so nothing opens in another window.
GtkWidget* refuse_new_window(WebKitWebView* /*view*/, WebKitNavigationAction* /*action*/, gpointer /*data*/) {
  return nullptr;
}

// Every download is cancelled as soon as it starts.
void refuse_download(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer /*data*/) {
  webkit_download_cancel(download);
}

void load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
  // Only the committed event counts: at that point a new document has replaced the page the bridge
  // knew.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Bridge*>(data)->page_replaced();
}

// The page's postMessage: answered through the promise it returned, always with an envelope.
gboolean message_received(WebKitUserContentManager* /*manager*/, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer data) {
  // TRUE tells WebKit a reply will come; the fallback keeps TRUE when the body throws, since the
  // catch below has answered by then.
  return guarded("invoke", TRUE, [&] {
    // Shared so the answer callback handed to the bridge and the catch path here reach the same
    // reply; whichever holder drops it last releases the WebKit objects on the main thread.
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    PageAnswer answer = [pending](bool ok, std::string json) {
      pending->answer(ok ? envelope_ok(json) : envelope_error(json));
    };
    // A message that is not a string is rejected at once with an error envelope and never reaches
    // the bridge.
    if (!jsc_value_is_string(value)) {
      answer(false, json_string("invalid invoke message"));
      return TRUE;
    }
    GCharPtr text(jsc_value_to_string(value));
    // A failure rejects the promise (unless already answered).
    try {
      static_cast<Bridge*>(data)->receive(text.get(), std::move(answer));
    } catch (...) {
      // If receive already answered, this call does nothing; the rethrow lets guarded log the
      // failure under "invoke".
      pending->answer(envelope_error(json_string("invoke failed: " + exception_text(std::current_exception()))));
      throw;
    }
    return TRUE;
  });
}

GdkPixbuf* decode_icon(std::span<const std::uint8_t> png) {
  // Gives a pixbuf the caller owns, or null when the bytes do not decode.
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  // Closing finishes the decoding; a failure in either step gives null, and the window then keeps
  // no icon.
  if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The pixbuf belongs to the loader, which is freed on return, so it is referenced first.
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
  // Focus is always accepted; settings.focused only decides whether showing the window gives it
  // focus.
  gtk_window_set_accept_focus(window, TRUE);
  gtk_window_set_focus_on_map(window, settings.focused ? TRUE : FALSE);
  GObjectPtr<GdkPixbuf> icon(decode_icon(context.default_window_icon));
  if (icon) gtk_window_set_icon(window, icon.get());
  // Both are requested before the window is shown, so the window opens maximized or fullscreen
  // from the start.
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
}

}  // namespace

// opener_link_clicks matters only while opener is set, as open_window checks both; each setter
// returns the builder so calls can be chained.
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
  automation_allowed_ = allowed;
  return *this;
}

// An empty list makes run pass the identifier as the only argument.
ShellBuilder& ShellBuilder::command_line(std::vector<std::string> args) {
  args_ = std::move(args);
  return *this;
}

namespace {

// One run of the application: what the window needs while the event loop runs.
struct Session {
  // These references point into the builder and the caller's context, which outlive run and so the
  // Session.
  const AppContext& context;
  const ShellPlugins& plugins;
  const InvokeHandler& handler;
  // automation_allowed copies the builder's permission; automation is set by local_options only
  // when the option was given and allowed, and is read later by open_window.
  bool automation_allowed;
  bool automation = false;
  // Set by local_options or activate; run returns it instead of the exit status.
  std::optional<std::string> failure;
  GObjectPtr<WebKitWebContext> web_context;
  GObjectPtr<WebKitUserContentManager> content;
  // The content manager and the view get bridge.get() as signal data, so the Bridge must outlive
  // those connections.
  std::shared_ptr<Bridge> bridge;
  // Non-null once the window exists, which tells activate a first activation from a later one.
  GtkWindow* window = nullptr;

  Session(const AppContext& app, const ShellPlugins& shell_plugins, const InvokeHandler& invoke, bool allowed)
      : context(app), plugins(shell_plugins), handler(invoke), automation_allowed(allowed) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    // Runs before the members are destroyed, so the message handler is cut off before bridge
    // releases the Bridge.
    if (content && bridge) g_signal_handlers_disconnect_by_data(content.get(), bridge.get());
  }

  std::expected<void, std::string> open_window(GtkApplication* app);
};

std::expected<void, std::string> Session::open_window(GtkApplication* app) {
  const std::string identifier(context.config.identifier);
  // Both folders come first, so a failure returns before any WebKit object exists.
  auto data_dir = private_folder(g_get_user_data_dir(), identifier);
  if (!data_dir) return std::unexpected(data_dir.error());
  auto cache_dir = private_folder(g_get_user_cache_dir(), identifier);
  if (!cache_dir) return std::unexpected(cache_dir.error());

  GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir->c_str(), "base-cache-directory",
                   cache_dir->c_str(), nullptr)));
  web_context.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  // The asset scheme is registered on the context before any view loads from it.
  register_asset_scheme(web_context.get(), context.assets);
  g_signal_connect(web_context.get(), "download-started", G_CALLBACK(refuse_download), nullptr);

  // Created before the content manager so its address can be the message signal's data.
  bridge = std::make_shared<Bridge>(context, plugins, handler);

  content.reset(webkit_user_content_manager_new());
  // The bridge init script is injected only when the opener plugin also handles link clicks.
  if (plugins.opener && plugins.opener_link_clicks) {
    const std::span<const std::uint8_t> source = embedded::bridge_init_js();
    add_page_script(content.get(), std::string(source.begin(), source.end()));
  }
  // The web view reports one language only; the page gets the user's whole list.
  add_page_script(content.get(), preferred_languages_script(preferred_languages(environment_variable)));
  // Connected before the handler is registered, so no message arrives before a receiver exists.
  g_signal_connect(content.get(), "script-message-with-reply-received::quillmere", G_CALLBACK(message_received),
                   bridge.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), kMessageHandler, nullptr);

  WebKitSettings* settings = webkit_settings_new();
#ifdef NDEBUG
  // Developer tools exist only in builds without NDEBUG.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  // Scripts may not open windows by themselves; decide_policy and refuse_new_window turn away the
  // remaining ways.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // A page of forms and text gains nothing from composited layers: without them the first frame
  // costs about 30% less CPU and the idle processes hold about 115 MiB less (no GL surfaces).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // The automation flag is final here; local_options has set it before activate calls this method.
  GtkWidget* view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                                   "user-content-manager", content.get(), "settings", settings,
                                                   "is-controlled-by-automation", automation ? TRUE : FALSE,
                                                   nullptr));
  g_object_unref(settings);
  WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_window), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), bridge.get());
  // Files dropped on the window do nothing.
  gtk_drag_dest_unset(view_widget);

  GtkWidget* window_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window = GTK_WINDOW(window_widget);
  configure_window(window, context);
  gtk_container_add(GTK_CONTAINER(window), view_widget);
  // The application ends when its window is gone.
  gtk_window_set_application(window, app);
  // The bridge gets the view and window before the first load begins.
  bridge->attach(view, window);
  // Reached only when local_options saw --automation with permission.
  if (automation) accept_automation(web_context.get(), view, context);

  const std::string start_page = std::string(kAppOrigin) + "/";
  // The start page is the root of the application's origin, which decide_policy lets through.
  webkit_web_view_load_uri(view, start_page.c_str());
  // An invisible window is still built and loaded, but not shown here.
  if (context.config.window.visible) gtk_widget_show_all(window_widget);
  return {};
}

// Runs before the instance registers: answers --version, notes --automation and opens the
// display. -1 goes on; any other value is the exit status.
gint local_options(GApplication* app, GVariantDict* options, gpointer data) {
  // An exception ends the run with status 1, like a display failure.
  return guarded("command line", 1, [&]() -> gint {
    auto& session = *static_cast<Session*>(data);
    // --version prints the product name and version and ends with status 0 before the display is
    // opened.
    if (g_variant_dict_contains(options, "version")) {
      std::printf("%s %s\n", std::string(session.context.config.product_name).c_str(),
                  std::string(session.context.config.version).c_str());
      return 0;
    }
    // Both conditions must hold for the session to run under automation.
    if (session.automation_allowed && g_variant_dict_contains(options, "automation")) {
      session.automation = true;
      // A WebDriver's instance is its own, never handed over to one already running.
      g_application_set_flags(app, G_APPLICATION_NON_UNIQUE);
    }
    // The help text names the program as started; the desktop knows it by the identifier.
    g_set_prgname(std::string(session.context.config.identifier).c_str());
    // The reason is kept so run returns it instead of the bare status 1.
    if (!gtk_init_check(nullptr, nullptr)) {
      session.failure = "cannot open the display";
      return 1;
    }
    // -1 lets GApplication go on to register the instance and activate it.
    return -1;
  });
}

// In the one instance: the first activation opens the window, each later one (another start)
// brings it forward.
void activate(GtkApplication* app, gpointer data) {
  guarded("activation", [&] {
    auto& session = *static_cast<Session*>(data);
    // A window already exists: a later start only raises it.
    if (session.window != nullptr) {
      gtk_window_present(session.window);
      return;
    }
    // A failure already recorded means no window is built.
    if (session.failure) return;
    if (auto opened = session.open_window(app); !opened) {
      session.failure = opened.error();
      // The error stays in the session for run; quitting makes g_application_run return.
      g_application_quit(G_APPLICATION(app));
    }
  });
}

}  // namespace

std::expected<int, std::string> ShellBuilder::run(const AppContext& context) {
  const std::string identifier(context.config.identifier);
  g_set_application_name(std::string(context.config.product_name).c_str());

  // Passed by address to both signal handlers below; g_application_run returns before it goes out
  // of scope.
  Session session(context, plugins_, handler_, automation_allowed_);
  GObjectPtr<GtkApplication> app(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  // Each option array ends in an all-null entry, which GLib reads as its end.
  const GOptionEntry version_option[] = {
      {"version", 0, 0, G_OPTION_ARG_NONE, nullptr, "Print the version and exit", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  g_application_add_main_option_entries(G_APPLICATION(app.get()), version_option);
  // The automation option is hidden from --help and only registered when allowed, so otherwise
  // GApplication rejects it as unknown.
  if (automation_allowed_) {
    const GOptionEntry automation_option[] = {
        {"automation", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_NONE, nullptr, "Let a WebDriver drive the window",
         nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    g_application_add_main_option_entries(G_APPLICATION(app.get()), automation_option);
  }
  g_signal_connect(app.get(), "handle-local-options", G_CALLBACK(local_options), &session);
  g_signal_connect(app.get(), "activate", G_CALLBACK(activate), &session);

  // An empty list still gives GApplication a program name: the identifier.
  std::vector<std::string> args = args_.empty() ? std::vector<std::string>{identifier} : args_;
  std::vector<char*> argv;
  // argv points into args, which lives until g_application_run returns; the trailing null ends the
  // array.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(app.get()), static_cast<int>(args.size()), argv.data());
  // A stored failure wins over the status: a display failure gives its text, not 1.
  if (session.failure) return std::unexpected(*session.failure);
  return status;
}

}  // namespace quillmere::shell
