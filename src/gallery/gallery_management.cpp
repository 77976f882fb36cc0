/*
 * Three thin calls to the photographer's gallery service, each built as one request description
 * for the http helpers with its own default error code. Only listing reads a body, which
 * parse_list_galleries_response parses; delete and unlock report only a status.
 */
#include "gallery/gallery_management.hpp"

#include "http/service_call.hpp"

namespace quillmere::gallery {

Result<std::vector<GallerySummary>> list_galleries(std::string_view server_url, const std::string& api_key) {
  Result<ListGalleriesResponse> reply =
      http::call_for_record({.method = http::Method::Get,
                             .server_url = server_url,
                             .path = http::ServicePath("/galleries"),
                             .api_key = &api_key,
                             .fallback = http::DefaultError(ErrorCode::GalleriesFetchFailed)},
                            parse_list_galleries_response);
  // A failed reply is passed on with its error moved out unchanged; otherwise the galleries are
  // moved out of the parsed reply.
  if (!reply) return fail(std::move(reply.error()));
  return std::move(reply->galleries);
}

Status delete_gallery(std::string_view server_url, std::string_view gallery_id, const std::string& api_key) {
  // The request holds a pointer to api_key rather than a copy, and the id is added through
  // segment() instead of being concatenated.
  return http::call_without_reply({.method = http::Method::Delete,
                                   .server_url = server_url,
                                   .path = http::ServicePath("/galleries/").segment(gallery_id),
                                   .api_key = &api_key,
                                   .fallback = http::DefaultError(ErrorCode::GalleryDeleteFailed)});
}

Status unlock_gallery(std::string_view server_url, std::string_view gallery_id, const std::string& api_key) {
  return http::call_without_reply({.method = http::Method::Put,
                                   .server_url = server_url,
                                   .path = http::ServicePath("/galleries/").segment(gallery_id).then("/unlock"),
                                   .api_key = &api_key,
                                   .fallback = http::DefaultError(ErrorCode::GalleryUnlockFailed)});
}

}  // namespace quillmere::gallery
