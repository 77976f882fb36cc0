/* The smallest WebKitGTK window: one view showing a small page in the same colours as the UI. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>minimal</title>"
    "<style>:root{background:#f6f7f9;color:#1f2430;font-family:sans-serif}"
    "body{margin:0}main{max-width:720px;margin:0 auto;padding:2rem 1.5rem}"
    ".tab{display:inline-block;padding:.6rem .2rem;border-bottom:2px solid #2f6fed;color:#2f6fed}</style>"
    "</head><body><main><h1>Minimal</h1><p>A small page.</p><span class=\"tab\">Tab</span></main></body></html>";

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "minimal");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
