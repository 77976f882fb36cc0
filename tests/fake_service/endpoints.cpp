/*
 * Plays the service's REST API against a FakeState. answer_from_state splits the request path into
 * decoded segments and lets GET /languages through without a key. It checks the bearer key for
 * every other route, then dispatches /me and /galleries routes to helpers. Those helpers validate
 * the body, change the state in place and build an EndpointReply. Error bodies carry only a "code"
 * field, and unmatched routes answer 404 "notFound".
 */
#include "fake_service/endpoints.hpp"

#include <algorithm>
#include <vector>

namespace quillmere::testing {
namespace {

using nlohmann::json;

EndpointReply json_reply(int status, const json& value) { return {status, value.dump(), "application/json"}; }
EndpointReply code_reply(int status, std::string_view code) { return json_reply(status, json{{"code", code}}); }
EndpointReply no_content() { return {204, "", ""}; }

// -1 marks a character that is not a hex digit, which makes percent_decode leave that '%' as it
// is.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes in either letter case, so "a%2Fb" becomes "a/b". A '%' without two hex
// digits after it, as in "50%" or "%4", is copied literally, and '+' is not turned into a space.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "/galleries/a%2Fb/unlock" -> {"galleries", "a/b", "unlock"}
std::vector<std::string> segments(std::string_view path) {
  // The path is split before decoding, so an encoded slash stays inside one segment. The result is
  // never empty: "/" and "" both give {""}, and "/galleries/" gives {"galleries", ""}.
  std::vector<std::string> out;
  if (path.starts_with('/')) path.remove_prefix(1);
  while (true) {
    const std::size_t slash = path.find('/');
    out.push_back(percent_decode(path.substr(0, slash)));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

// Accepts anything with a bool test and *, such as std::optional; an empty value becomes JSON
// null.
json optional_json(const auto& value) { return value ? json(*value) : json(nullptr); }

json account_json(const FakeAccount& account) {
  return json{{"plan", account.plan},
              {"email", account.email},
              {"notificationEmail", account.notification_email},
              {"language", account.language},
              {"totalPhotoLimit", optional_json(account.total_photo_limit)},
              {"totalPhotosUsed", account.total_photos_used},
              {"hasLogo", account.logo.has_value()}};
}

json gallery_json(const FakeGallery& gallery) {
  // The selected and annotated counts are recounted from the client photos on each call.
  const auto selected = std::ranges::count_if(gallery.photos, &FakePhoto::selected);
  const auto annotated =
      std::ranges::count_if(gallery.photos, [](const FakePhoto& p) { return p.annotation.has_value(); });
  return json{{"id", gallery.id},
              {"name", gallery.name},
              {"accessToken", gallery.access_token},
              {"createdAt", gallery.created_at},
              {"photoCount", gallery.photo_count()},
              {"selectedCount", selected},
              {"annotatedCount", annotated},
              {"clientReference", optional_json(gallery.client_reference)},
              {"targetSelectionCount", optional_json(gallery.target_selection_count)},
              {"lockedAt", optional_json(gallery.locked_at)},
              {"style", gallery.style}};
}

json photo_json(const FakePhoto& photo) {
  json out{{"id", photo.id}, {"fileName", photo.file_name}};
  if (photo.annotation) {
    out["annotation"] = json{{"text", optional_json(photo.annotation->text)},
                             {"hasAudio", photo.annotation->has_audio},
                             {"audioExtension", optional_json(photo.annotation->audio_extension)},
                             {"hasDrawing", photo.annotation->has_drawing}};
  }
  return out;
}

// Malformed JSON yields nullopt, so callers answer 400 "invalidRequest" instead of throwing.
std::optional<json> parse_body(const RecordedRequest& request) {
  try {
    return json::parse(request.body);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

// A body that is not an object, a missing key or a non-string value all give nullopt; for example,
// {"name": 5} has no name.
std::optional<std::string> string_field(const json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return std::nullopt;
  return body[key].get<std::string>();
}

// Exactly one Authorization header must equal "Bearer " plus the state's key, so a repeated header
// fails even when both copies match.
bool authorised(const FakeState& state, const RecordedRequest& request) {
  const std::vector<std::string> values = request.header_values("Authorization");
  return values.size() == 1 && values.front() == "Bearer " + state.api_key;
}

EndpointReply update_notification_email(FakeState& state, const RecordedRequest& request) {
  const std::optional<json> body = parse_body(request);
  const std::optional<std::string> email = body ? string_field(*body, "notificationEmail") : std::nullopt;
  if (!email) return code_reply(400, "invalidRequest");
  // The only check on the address is that it contains '@': "a@" passes, while "ab" answers
  // invalidNotificationEmail.
  if (email->find('@') == std::string::npos) return code_reply(400, "invalidNotificationEmail");
  state.account.notification_email = *email;
  return json_reply(200, json{{"email", state.account.email}, {"notificationEmail", *email}});
}

EndpointReply update_language(FakeState& state, const RecordedRequest& request) {
  const std::optional<json> body = parse_body(request);
  const std::optional<std::string> code = body ? string_field(*body, "language") : std::nullopt;
  if (!code) return code_reply(400, "invalidRequest");
  // Only codes from state.languages are accepted, the same list that GET /languages returns.
  if (std::ranges::none_of(state.languages, [&](const FakeLanguage& l) { return l.code == *code; })) {
    return code_reply(400, "invalidLanguage");
  }
  state.account.language = *code;
  return json_reply(200, json{{"language", *code}});
}

EndpointReply upload_logo(FakeState& state, const RecordedRequest& request) {
  const ReceivedPart* logo = request.part("logo");
  // The request's shape is checked before the plan, so a free account that sends no logo part gets
  // 400, not 403.
  if (!request.multipart || logo == nullptr) return code_reply(400, "invalidRequest");
  if (state.account.plan == "free") return code_reply(403, "logoRequiresPaidPlan");
  state.account.logo = FakeLogo{logo->file_name.value_or(""), logo->bytes};
  return json_reply(200, json::object());
}

EndpointReply create_gallery(FakeState& state, const RecordedRequest& request) {
  const std::optional<json> body = parse_body(request);
  const std::optional<std::string> name = body ? string_field(*body, "name") : std::nullopt;
  if (!name) return code_reply(400, "invalidRequest");
  // The limit counts the galleries present now, so deleting one frees a slot; an unset limit never
  // refuses.
  if (state.gallery_limit && state.galleries.size() >= *state.gallery_limit) {
    return code_reply(403, "galleryLimitReached");
  }
  FakeGallery gallery;
  // Each creation takes two ids from one counter: with next_id at 5, the gallery is "g5", its
  // token "t6", and next_id ends at 7.
  gallery.id = "g" + std::to_string(state.next_id++);
  gallery.access_token = "t" + std::to_string(state.next_id++);
  gallery.name = *name;
  gallery.client_reference = string_field(*body, "clientReference");
  if (const std::optional<std::string> style = string_field(*body, "style")) gallery.style = *style;
  // Only a non-negative integer is taken; a negative, fractional or string count leaves the target
  // unset.
  if (body->contains("targetSelectionCount") && (*body)["targetSelectionCount"].is_number_unsigned()) {
    gallery.target_selection_count = (*body)["targetSelectionCount"].get<std::uint32_t>();
  }
  // The whole body is kept so the control server's /state can echo it.
  gallery.create_request = *body;
  state.galleries.push_back(gallery);
  return json_reply(201, json{{"id", gallery.id}, {"accessToken", gallery.access_token}});
}

EndpointReply upload_photo(FakeState& state, FakeGallery& gallery, const RecordedRequest& request) {
  const ReceivedPart* photo = request.part("photos");
  const ReceivedPart* thumbnail = request.part("thumbnails");
  if (!request.multipart || photo == nullptr || thumbnail == nullptr) return code_reply(400, "invalidPhotoData");
  // The per-gallery limit counts uploads received, not client photos, and a refused upload leaves
  // total_photos_used unchanged.
  if (state.photos_per_gallery_limit && gallery.uploads.size() >= *state.photos_per_gallery_limit) {
    return code_reply(403, "photoLimitReached");
  }
  // Every part of the request is kept with the upload, not only the photo and the thumbnail.
  gallery.uploads.push_back({photo->file_name.value_or(""), photo->bytes, thumbnail->bytes, request.parts});
  ++state.account.total_photos_used;
  return json_reply(201, json::object());
}

EndpointReply photo_list(const FakeGallery& gallery, bool selected) {
  json photos = json::array();
  for (const FakePhoto& photo : gallery.photos) {
    // A true selected lists the selected photos; false lists the annotated ones instead.
    if (selected ? photo.selected : photo.annotation.has_value()) photos.push_back(photo_json(photo));
  }
  return json_reply(200, json{{"photos", photos}});
}

EndpointReply annotation_media(const FakeGallery& gallery, std::string_view photo_id, std::string_view kind) {
  const auto photo = std::ranges::find(gallery.photos, photo_id, &FakePhoto::id);
  if (photo == gallery.photos.end()) return code_reply(404, "photoNotFound");
  // kind is only "audio" or "drawing" here, so any kind that is not audio reads the drawing.
  const std::optional<std::string>& bytes = kind == "audio" ? photo->audio : photo->drawing;
  if (!bytes) return code_reply(404, "annotationNotFound");
  std::string content_type = "image/png";
  if (kind == "audio") {
    // Audio without a seed or an extension is served as audio/webm; a drawing is always image/png.
    content_type = "audio/" + photo->annotation.value_or(AnnotationSeed{}).audio_extension.value_or("webm");
  }
  return {200, *bytes, content_type};
}

EndpointReply gallery_endpoint(FakeState& state, const std::vector<std::string>& parts,
                               const RecordedRequest& request) {
  // The gallery is looked up before the method or the rest of the path, so an unknown id answers
  // galleryNotFound on any subpath.
  FakeGallery* gallery = state.find_gallery(parts[1]);
  if (gallery == nullptr) return code_reply(404, "galleryNotFound");
  const std::string& method = request.method;
  if (parts.size() == 2 && method == "DELETE") {
    std::erase_if(state.galleries, [&](const FakeGallery& g) { return g.id == parts[1]; });
    return no_content();
  }
  if (parts.size() == 3) {
    if (parts[2] == "unlock" && method == "PUT") {
      // Unlocking a gallery that is not locked also answers 204.
      gallery->locked_at.reset();
      return no_content();
    }
    if (parts[2] == "photos" && method == "POST") return upload_photo(state, *gallery, request);
    if (parts[2] == "selections" && method == "GET") return photo_list(*gallery, true);
    if (parts[2] == "annotated-photos" && method == "GET") return photo_list(*gallery, false);
  }
  // Matches /galleries/{id}/photos/{photo}/annotation/{audio|drawing}.
  if (parts.size() == 6 && parts[2] == "photos" && parts[4] == "annotation" && method == "GET" &&
      (parts[5] == "audio" || parts[5] == "drawing")) {
    return annotation_media(*gallery, parts[3], parts[5]);
  }
  return code_reply(404, "notFound");
}

}  // namespace

EndpointReply answer_from_state(FakeState& state, const RecordedRequest& request) {
  // Reading parts[0] below is sound because segments never returns an empty list.
  const std::vector<std::string> parts = segments(request.path);
  const std::string& method = request.method;

  if (parts == std::vector<std::string>{"languages"} && method == "GET") {
    json languages = json::array();
    for (const FakeLanguage& l : state.languages) languages.push_back(json{{"code", l.code}, {"label", l.label}});
    return json_reply(200, json{{"languages", languages}});
  }
  // Every route below needs the key, so an unauthorised call answers 401 even for a path that does
  // not exist.
  if (!authorised(state, request)) return code_reply(401, "unauthorized");

  // A /me path or method that matches no branch falls through to the final notFound.
  if (parts[0] == "me") {
    if (parts.size() == 1 && method == "GET") return json_reply(200, account_json(state.account));
    if (parts.size() == 1 && method == "PUT") return update_notification_email(state, request);
    if (parts.size() == 2 && parts[1] == "language" && method == "PUT") return update_language(state, request);
    if (parts.size() == 2 && parts[1] == "logo" && method == "PUT") return upload_logo(state, request);
    if (parts.size() == 2 && parts[1] == "logo" && method == "DELETE") {
      state.account.logo.reset();
      return no_content();
    }
  }
  if (parts[0] == "galleries") {
    if (parts.size() == 1 && method == "GET") {
      json galleries = json::array();
      for (const FakeGallery& g : state.galleries) galleries.push_back(gallery_json(g));
      return json_reply(200, json{{"galleries", galleries}});
    }
    if (parts.size() == 1 && method == "POST") return create_gallery(state, request);
    // Deeper paths go to gallery_endpoint, which relies on parts[1] being present.
    if (parts.size() >= 2) return gallery_endpoint(state, parts, request);
  }
  return code_reply(404, "notFound");
}

}  // namespace quillmere::testing
