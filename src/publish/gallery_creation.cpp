#include "publish/gallery_creation.hpp"

#include <array>

#include <nlohmann/json.hpp>

#include "core/json/json_writer.hpp"
#include "http/server_call.hpp"

namespace quillmere {
namespace {

constexpr std::array<http::CodeEntry, 6> kGalleryCodes{{
    {"galleryLimitReached", ErrorCode::GalleryLimitReached},
    {"galleryNameTooLong", ErrorCode::GalleryNameTooLong},
    {"gallerySubtitleTooLong", ErrorCode::GallerySubtitleTooLong},
    {"clientReferenceTooLong", ErrorCode::ClientReferenceTooLong},
    {"invalidTargetSelectionCount", ErrorCode::InvalidTargetSelectionCount},
    {"invalidStyle", ErrorCode::InvalidStyle},
}};

const http::DefaultError kDefault{ErrorCode::GalleryCreateFailed};

// The lenient second reading: any object whose "id" and "accessToken" are strings (the last
// value of a repeated key).
std::optional<CreateGalleryResponse> read_loosely(const std::string& text) {
  // nlohmann skips a leading byte-order mark, which is not JSON (the charset decoding has
  // already dropped the one that marks the encoding).
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("id");
  const auto token = value.find("accessToken");
  if (id == value.end() || token == value.end() || !id->is_string() || !token->is_string()) return std::nullopt;
  return CreateGalleryResponse{id->get<std::string>(), token->get<std::string>()};
}

}  // namespace

std::string encode_create_gallery_request(const CreateGalleryRequest& r) {
  JsonWriter w;
  w.begin_object();
  w.key("allowAudioAnnotations").boolean(r.allow_audio_annotations);
  w.key("allowDrawingAnnotations").boolean(r.allow_drawing_annotations);
  w.key("allowTextAnnotations").boolean(r.allow_text_annotations);
  w.key("clientReference").optional_string(r.client_reference);
  w.key("date").optional_string(r.date);
  w.key("name").string(r.name);
  w.key("style").optional_string(r.style);
  w.key("subtitle").optional_string(r.subtitle);
  w.key("targetSelectionCount").optional_number(r.target_selection_count);
  w.end_object();
  return std::move(w).take();
}

Result<CreateGalleryResponse> create_gallery(http::HttpClient& client, std::string_view server_url,
                                             const std::string& api_key, const CreateGalleryRequest& request) {
  http::Request post = http::service_request(http::Method::Post, server_url, http::ServicePath("/galleries"), &api_key);
  post.json_body(encode_create_gallery_request(request));

  auto reply = http::send_service_request(client, post, kGalleryCodes, kDefault);
  if (!reply) return fail(std::move(reply.error()));

  auto text = reply->text();
  if (!text) return fail(http::transport_failure(text.error(), kDefault));

  auto decoded = parse_create_gallery_response(*text);
  if (decoded) return std::move(*decoded);
  if (auto loose = read_loosely(*text)) return std::move(*loose);
  return fail(kDefault.with_detail("gallery may have been created, but its response could not be read: " +
                                   decoded.error().message()));
}

}  // namespace quillmere
