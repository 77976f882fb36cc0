#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/decode_error.hpp"

namespace quillmere {

class JsonWriter;

struct CreateGalleryResponse {
  std::string id;
  std::string access_token;
};

struct GallerySummary {
  std::string id;
  std::string name;
  std::string access_token;
  std::string created_at;
  std::uint64_t photo_count = 0;
  std::uint64_t selected_count = 0;
  std::uint64_t annotated_count = 0;
  std::optional<std::string> client_reference;
  std::optional<std::uint32_t> target_selection_count;
  std::optional<std::string> locked_at;
  std::string style;
};

struct ListGalleriesResponse {
  std::vector<GallerySummary> galleries;
};

struct PublishResult {
  std::string gallery_id;
  std::string url;
};

std::expected<CreateGalleryResponse, JsonDecodeError> parse_create_gallery_response(std::string_view body);
std::expected<ListGalleriesResponse, JsonDecodeError> parse_list_galleries_response(std::string_view body);

// The answer of list_galleries: a JSON array of summary objects.
std::string encode_gallery_summaries(const std::vector<GallerySummary>& galleries);
// One summary as an object with its 11 keys in declaration order, appended to an answer.
void serialize_gallery_summary(JsonWriter& writer, const GallerySummary& gallery);
std::string encode_publish_result(const PublishResult& result);

}  // namespace quillmere
