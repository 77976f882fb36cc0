/*
 * Serves the embedded asset table to the web view over the custom scheme. register_asset_scheme
 * installs serve_asset as the scheme's handler, with the table as its user data, and marks the
 * scheme secure and CORS-enabled. For each request, serve_asset runs respond under guarded.
 * respond resolves the URI against the table and finishes the request with the body, status,
 * content type and, when the asset carries one, a Content-Security-Policy header.
 */
#include "shell/gtk/asset_scheme.hpp"

#include "shell/assets/asset_request.hpp"
#include "glib/glib_ptr.hpp"
#include "shell/gtk/guarded.hpp"

namespace quillmere::shell {
namespace {

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

void respond(WebKitURISchemeRequest* request, const AssetTable& table) {
  const AssetResponse asset = resolve_asset_request(table, webkit_uri_scheme_request_get_uri(request));

  // The body is copied into a GBytes that the memory stream references, so the response does not
  // depend on the asset's buffer; this function's own reference is dropped when it returns.
  std::unique_ptr<GBytes, BytesUnref> bytes(g_bytes_new(asset.body.data(), asset.body.size()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(asset.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), asset.content_type.c_str());
  if (asset.content_security_policy) {
    // The response takes over this reference (transfer full).
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", asset.content_security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const auto& table = *static_cast<const AssetTable*>(data);
  guarded("asset request", [&] {
    try {
      // If respond throws before finishing, the request is finished with an error below and the
      // exception is rethrown so guarded still sees it.
      respond(request, table);
    } catch (...) {
      // Every request is finished: a failed one with an error, so the page's load ends.
      GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the asset could not be served"));
      webkit_uri_scheme_request_finish_error(request, error.get());
      throw;
    }
  });
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& table) {
  // The table travels as untyped user data, hence the const_cast; serve_asset only reads it. No
  // destroy notify is given, since the context does not own the table.
  webkit_web_context_register_uri_scheme(context, kAssetScheme, serve_asset,
                                         const_cast<AssetTable*>(&table), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
}

}  // namespace quillmere::shell
