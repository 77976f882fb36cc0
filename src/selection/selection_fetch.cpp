/*
 * Fetches one of a gallery's photo lists from the service with a GET under
 * /galleries/{gallery_id}. Both public functions share one helper that parses the body as a
 * selections response and turns each photo record into a SelectedPhoto. Each caller passes its own
 * sub-path and the error the call falls back to.
 */
#include "selection/selection_fetch.hpp"

#include "http/service_call.hpp"

namespace quillmere::selection {
namespace {

Result<std::vector<SelectedPhoto>> fetch_photo_list(const ServiceAccess& access, std::string_view list_path,
                                                    ErrorCode default_error) {
  auto reply = http::call_for_record(
      {.method = http::Method::Get,
       .server_url = access.server_url,
       .path = http::ServicePath("/galleries/").segment(access.gallery_id).then(list_path),
       .api_key = &access.api_key,
       .fallback = http::DefaultError(default_error)},
      [](std::string_view body) { return parse_selections_response(body); });
  // A failed call or parse returns its error unchanged, and no partial list is built.
  if (!reply) return fail(std::move(reply.error()));

  std::vector<SelectedPhoto> photos;
  photos.reserve(reply->photos.size());
  for (SelectedPhotoResponse& photo : reply->photos) {
    // The fields are moved out of the parsed reply, which is not used again.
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
