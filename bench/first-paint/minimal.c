/* The smallest WebKitGTK window set up as the application sets up its own: the same allocator
 * thresholds, a web context of its own whose website data live in private folders, a page served
 * through a secure, CORS-enabled custom scheme with a Content-Security-Policy, an own user content
 * manager and the same web-view settings (no accelerated compositing, no developer extras, no
 * windows opened by scripts). Only the page and what the options below add differ.
 *
 * Usage: minimal [--fonts] [--styles HREF] [--built] [--bridge SCRIPT] [--ui DIR]
 *   (no option)     a small page in the UI's colours, styled inline with a plain sans-serif
 *   --fonts         the small page asks for the UI's font stack and weights
 *   --styles HREF   the small page takes the UI's stylesheet (HREF, served from DIR) instead
 *   --built         the UI's built page (DIR/index.html, its script module and stylesheet)
 *   --bridge SCRIPT injects SCRIPT and a languages script into the page and answers its messages
 *                   (event subscriptions with an id, every other call with a rejection)
 *   --ui DIR        the folder the scheme serves (the built UI) */
#include <errno.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <string.h>
#include <webkit2/webkit2.h>

#define ORIGIN "quillmere://localhost"

static const char kPolicy[] =
    "default-src 'self'; img-src 'self' asset: " ORIGIN " data:; style-src 'self' 'unsafe-inline'; "
    "script-src 'self'; connect-src 'self' ipc: " ORIGIN;

static const char kInlineStyle[] =
    "<style>:root{background:#f6f7f9;color:#1f2430;font-family:%s}body{margin:0}"
    ".container{max-width:720px;margin:0 auto;padding:2rem 1.5rem}"
    ".tabs .tab{border:none;background:none;padding:.6rem .2rem;font-size:.95rem;%s"
    "border-bottom:2px solid transparent}.tabs .tab.active{color:#2f6fed;border-bottom-color:#2f6fed}</style>";

static const char kBody[] =
    "<body><main class=\"container\"><h1>Minimal</h1><p>A small page.</p>"
    "<nav class=\"tabs\"><button class=\"tab active\">Tab</button><button class=\"tab\">Other</button></nav>"
    "</main></body></html>";

struct Options {
  gboolean fonts;
  const char* styles;
  gboolean built;
  const char* bridge;
  const char* ui;
};

static struct Options options;
static char* small_page;
static unsigned next_listener = 1;

static char* build_small_page(void) {
  GString* page = g_string_new("<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>minimal</title>");
  if (options.styles != NULL) {
    g_string_append_printf(page, "<link rel=\"stylesheet\" href=\"%s\">", options.styles);
  } else if (options.fonts) {
    g_string_append_printf(page, kInlineStyle, "Inter,Avenir,Helvetica,Arial,sans-serif", "font-weight:600;");
  } else {
    g_string_append_printf(page, kInlineStyle, "sans-serif", "");
  }
  g_string_append(page, "</head>");
  g_string_append(page, kBody);
  return g_string_free(page, FALSE);
}

static const char* content_type(const char* path) {
  static const char* const kTypes[][2] = {{".html", "text/html"}, {".js", "text/javascript"},
                                          {".css", "text/css"},   {".png", "image/png"},
                                          {".svg", "image/svg+xml"}, {".json", "application/json"}};
  for (size_t i = 0; i < G_N_ELEMENTS(kTypes); ++i) {
    if (g_str_has_suffix(path, kTypes[i][0])) return kTypes[i][1];
  }
  return "application/octet-stream";
}

static void finish(WebKitURISchemeRequest* request, GBytes* body, const char* type, guint status) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(body));
  webkit_uri_scheme_response_set_status(response, status, NULL);
  webkit_uri_scheme_response_set_content_type(response, type);
  if (strcmp(type, "text/html") == 0) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", kPolicy);
    webkit_uri_scheme_response_set_http_headers(response, headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

static void serve(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path == NULL || strcmp(path, "") == 0 || strcmp(path, "/") == 0) {
    if (!options.built) {
      finish(request, g_bytes_new_static(small_page, strlen(small_page)), "text/html", 200);
      return;
    }
    path = "/index.html";
  }
  char* contents = NULL;
  gsize length = 0;
  char* file = options.ui != NULL && strstr(path, "..") == NULL ? g_build_filename(options.ui, path, NULL) : NULL;
  if (file != NULL && g_file_get_contents(file, &contents, &length, NULL)) {
    finish(request, g_bytes_new_take(contents, length), content_type(path), 200);
  } else {
    static const char kMissing[] = "not found";
    finish(request, g_bytes_new_static(kMissing, sizeof kMissing - 1), "text/plain", 404);
  }
  g_free(file);
}

/* Answers the page's invoke messages with the shell's envelope. */
static gboolean message_received(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer data) {
  (void)manager;
  (void)data;
  char* text = jsc_value_to_string(value);
  char* envelope = strstr(text, "\"plugin:event|listen\"") != NULL
                       ? g_strdup_printf("{\"ok\":true,\"value\":%u}", next_listener++)
                       : g_strdup("{\"ok\":false,\"error\":\"not available\"}");
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), envelope);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(envelope);
  g_free(text);
  return TRUE;
}

static void add_page_script(WebKitUserContentManager* content, const char* source) {
  const char* const allow_list[] = {ORIGIN "/*", NULL};
  WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, NULL);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

static void add_bridge(WebKitUserContentManager* content) {
  char* source = NULL;
  GError* error = NULL;
  if (!g_file_get_contents(options.bridge, &source, NULL, &error)) g_error("%s", error->message);
  add_page_script(content, source);
  g_free(source);
  add_page_script(content, "Object.defineProperty(window, \"__quillmereLanguages\", {value: Object.freeze([\"en\"]), "
                           "writable: false, configurable: false, enumerable: false});\n");
  g_signal_connect(content, "script-message-with-reply-received::quillmere", G_CALLBACK(message_received), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "quillmere", NULL);
}

static char* private_folder(const char* base) {
  char* path = g_build_filename(base, "minimal", NULL);
  if (g_mkdir_with_parents(path, 0700) != 0 || g_chmod(path, 0700) != 0) g_error("%s: %s", path, g_strerror(errno));
  return path;
}

int main(int argc, char** argv) {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const GOptionEntry entries[] = {
      {"fonts", 0, 0, G_OPTION_ARG_NONE, &options.fonts, "The UI's font stack and weights", NULL},
      {"styles", 0, 0, G_OPTION_ARG_STRING, &options.styles, "The UI's stylesheet", "HREF"},
      {"built", 0, 0, G_OPTION_ARG_NONE, &options.built, "The UI's built page", NULL},
      {"bridge", 0, 0, G_OPTION_ARG_FILENAME, &options.bridge, "Inject the bridge script", "SCRIPT"},
      {"ui", 0, 0, G_OPTION_ARG_FILENAME, &options.ui, "The built UI", "DIR"},
      {NULL, 0, 0, G_OPTION_ARG_NONE, NULL, NULL, NULL},
  };
  GError* error = NULL;
  if (!gtk_init_with_args(&argc, &argv, NULL, entries, NULL, &error)) g_error("%s", error->message);
  small_page = build_small_page();

  char* data_dir = private_folder(g_get_user_data_dir());
  char* cache_dir = private_folder(g_get_user_cache_dir());
  WebKitWebsiteDataManager* data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  webkit_web_context_register_uri_scheme(context, "quillmere", serve, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "quillmere");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quillmere");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (options.bridge != NULL) add_bridge(content);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, NULL));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "minimal");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ORIGIN "/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
