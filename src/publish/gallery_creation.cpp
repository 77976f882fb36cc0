#include "publish/gallery_creation.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/json/json_writer.hpp"
#include "http/service_call.hpp"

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
// value of a repeated key). Read as events, never as a tree, and refused past a nesting depth
// that no reply needs, so that its memory stays a small multiple of the reply.
class LooseReplyReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  static constexpr std::size_t kMaxDepth = 128;

  std::optional<CreateGalleryResponse> response() const {
    if (!id_ || !token_) return std::nullopt;
    return CreateGalleryResponse{*id_, *token_};
  }

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool string(string_t& value) override {
    if (depth_ == 0) return false;
    if (depth_ == 1 && slot_ != nullptr) *slot_ = std::move(value);
    return true;
  }
  bool start_object(std::size_t) override { return open(/*object=*/true); }
  bool start_array(std::size_t) override { return open(/*object=*/false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (depth_ == 1) slot_ = name == "id" ? &id_ : name == "accessToken" ? &token_ : nullptr;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // A value that is not a string: at the top it is no object, as a member it is no text.
  bool scalar() {
    if (depth_ == 0) return false;
    if (depth_ == 1 && slot_ != nullptr) slot_->reset();
    return true;
  }
  bool open(bool object) {
    if (depth_ == 0 && !object) return false;
    if (depth_ == 1 && slot_ != nullptr) slot_->reset();
    return ++depth_ <= kMaxDepth;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  std::optional<std::string>* slot_ = nullptr;  // the member whose value comes next, if wanted
  std::optional<std::string> id_;
  std::optional<std::string> token_;
};

std::optional<CreateGalleryResponse> read_loosely(const std::string& text) {
  // nlohmann skips a leading byte-order mark, which is not JSON (the charset decoding has
  // already dropped the one that marks the encoding).
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  LooseReplyReader reader;
  if (!nlohmann::json::sax_parse(text, &reader)) return std::nullopt;
  return reader.response();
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
  auto reply = http::send_call(client,
                               {.method = http::Method::Post,
                                .server_url = server_url,
                                .path = http::ServicePath("/galleries"),
                                .api_key = &api_key,
                                .body = http::JsonBody{encode_create_gallery_request(request)},
                                .codes = kGalleryCodes,
                                .fallback = kDefault},
                               http::ReplyInMemory{});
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
