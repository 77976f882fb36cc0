#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/gallery_records.hpp"
#include "core/result.hpp"
#include "http/client.hpp"

namespace quillmere {

struct CreateGalleryRequest {
  std::string name;
  std::optional<std::string> subtitle;
  std::optional<std::string> date;
  std::optional<std::string> client_reference;
  std::optional<std::uint32_t> target_selection_count;
  std::optional<std::string> style;
  bool allow_text_annotations = false;
  bool allow_audio_annotations = false;
  bool allow_drawing_annotations = false;
};

// The request body: all nine keys in ascending byte order, absent values as null.
std::string encode_create_gallery_request(const CreateGalleryRequest& request);

// POST {server}/galleries, sent once, never retried. A 2xx reply that is not a
// CreateGalleryResponse still counts when it is an object with string "id" and "accessToken".
// Errors: unauthorized, appUpdateRequired, the six gallery codes, galleryCreateFailed.
Result<CreateGalleryResponse> create_gallery(http::HttpClient& client, std::string_view server_url,
                                             const std::string& api_key, const CreateGalleryRequest& request);

}  // namespace quillmere
