#include "gallery/gallery_management.hpp"

#include "http/server_call.hpp"

namespace quillmere::gallery {
namespace {

// One request whose 2xx reply is a success whatever its body, which is not read.
Status send_without_answer(http::Method method, std::string_view server_url, const http::ServicePath& path,
                           const std::string& api_key, ErrorCode default_error) {
  const http::DefaultError fallback(default_error);
  http::HttpClient client = http::build_http_client();
  http::Request request = http::service_request(method, server_url, path, &api_key);
  http::leave_success_body_unread(request);
  const Result<http::Response> response = http::send_service_request(client, request, {}, fallback);
  if (!response) return fail(response.error());
  return {};
}

}  // namespace

Result<std::vector<GallerySummary>> list_galleries(std::string_view server_url, const std::string& api_key) {
  const http::DefaultError fallback(ErrorCode::GalleriesFetchFailed);
  http::HttpClient client = http::build_http_client();
  const http::Request request =
      http::service_request(http::Method::Get, server_url, http::ServicePath("/galleries"), &api_key);
  const Result<http::Response> response = http::send_service_request(client, request, {}, fallback);
  if (!response) return fail(response.error());
  Result<ListGalleriesResponse> reply = http::read_json_reply(*response, parse_list_galleries_response, fallback);
  if (!reply) return fail(std::move(reply.error()));
  return std::move(reply->galleries);
}

Status delete_gallery(std::string_view server_url, std::string_view gallery_id, const std::string& api_key) {
  return send_without_answer(http::Method::Delete, server_url, http::ServicePath("/galleries/").segment(gallery_id),
                             api_key, ErrorCode::GalleryDeleteFailed);
}

Status unlock_gallery(std::string_view server_url, std::string_view gallery_id, const std::string& api_key) {
  return send_without_answer(http::Method::Put, server_url,
                             http::ServicePath("/galleries/").segment(gallery_id).then("/unlock"), api_key,
                             ErrorCode::GalleryUnlockFailed);
}

}  // namespace quillmere::gallery
