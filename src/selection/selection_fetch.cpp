#include "selection/selection_fetch.hpp"

#include "http/server_call.hpp"

namespace quillmere::selection {
namespace {

Result<std::vector<SelectedPhoto>> fetch_photo_list(const ServiceAccess& access, std::string_view list_path,
                                                    ErrorCode default_error) {
  const http::DefaultError fallback(default_error);
  http::ServicePath path("/galleries/");
  path.segment(access.gallery_id).then(list_path);
  const http::Request request = http::service_request(http::Method::Get, access.server_url, path, &access.api_key);

  http::HttpClient client = http::build_http_client();
  auto response = http::send_service_request(client, request, {}, fallback);
  if (!response) return fail(std::move(response.error()));
  auto reply = http::read_json_reply(*response, [](std::string_view body) { return parse_selections_response(body); },
                                     fallback);
  if (!reply) return fail(std::move(reply.error()));

  std::vector<SelectedPhoto> photos;
  photos.reserve(reply->photos.size());
  for (SelectedPhotoResponse& photo : reply->photos) {
    photos.push_back(SelectedPhoto{std::move(photo.id), std::move(photo.file_name), std::move(photo.annotation)});
  }
  return photos;
}

}  // namespace

Result<std::vector<SelectedPhoto>> fetch_selections(const ServiceAccess& access) {
  return fetch_photo_list(access, "/selections", ErrorCode::SelectionsFetchFailed);
}

Result<std::vector<SelectedPhoto>> fetch_annotated_photos(const ServiceAccess& access) {
  return fetch_photo_list(access, "/annotated-photos", ErrorCode::AnnotationsFetchFailed);
}

}  // namespace quillmere::selection
