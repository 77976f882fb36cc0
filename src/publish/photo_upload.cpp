/*
 * Uploads one processed photo and its thumbnail to a gallery as a multipart POST, and retries when
 * no reply arrives or the status is transient. Each attempt gets a fresh request from
 * build_attempt, which marks the transient status ranges so their bodies are left unread.
 * upload_photo then sorts each reply into success, retry or final failure. Before each retry it
 * emits an upload-retrying event and waits through the caller's pause.
 */
#include "publish/photo_upload.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "http/multipart.hpp"
#include "http/server_call.hpp"
#include "http/service_call.hpp"
#include "http/status.hpp"
#include "publish/publish_progress.hpp"

namespace quillmere {
namespace {

constexpr std::array<http::CodeEntry, 6> kPhotoCodes{{
    {"photoLimitReached", ErrorCode::PhotoLimitReached},
    {"totalPhotoLimitReached", ErrorCode::TotalPhotoLimitReached},
    {"photoResolutionExceeded", ErrorCode::PhotoResolutionExceeded},
    {"thumbnailResolutionExceeded", ErrorCode::ThumbnailResolutionExceeded},
    {"invalidPhotoData", ErrorCode::InvalidPhotoData},
    {"fileNameTooLong", ErrorCode::FileNameTooLong},
}};

// Statuses of a refusal that may pass: retried, their body never read.
constexpr std::array<std::pair<int, int>, 3> kTransientStatuses{{{408, 408}, {429, 429}, {500, 599}}};

// Checks whether the status falls in any inclusive range: 503 matches {500, 599}, 429 matches
// {429, 429}, and 404 matches none.
bool is_transient_status(int status) noexcept {
  return std::ranges::any_of(kTransientStatuses,
                             [status](const auto& range) { return status >= range.first && status <= range.second; });
}

// Views the same bytes as characters without copying, so the view is only valid while the span's
// data lives.
std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A new body every attempt: the photo and its thumbnail, both under the photo's file name.
http::Request build_attempt(const PhotoUpload& upload, const http::DefaultError& fallback) {
  http::MultipartForm form;
  form.file_part("photos", upload.file_name, as_chars(upload.photo));
  form.file_part("thumbnails", upload.file_name, as_chars(upload.thumbnail));
  http::Request post = http::call_request(
      {.method = http::Method::Post,
       .server_url = upload.server_url,
       .path = http::ServicePath("/galleries/").segment(upload.gallery_id).then("/photos"),
       .api_key = &upload.api_key,
       .body = std::move(form),
       .codes = kPhotoCodes,
       .fallback = fallback},
      http::ReplyUnread{});
  // With these ranges marked, a retried refusal is judged by its status alone, while other
  // refusals keep their body for error_from_response.
  for (const auto& [first, last] : kTransientStatuses) post.leave_body_unread(first, last);
  return post;
}

}  // namespace

Status upload_photo(http::HttpClient& client, const PhotoUpload& upload, EventSink& events,
                    const RetryPause& pause) {
  // The fallback carries the photo's file name into every error built from it, including the final
  // retry failure.
  const http::DefaultError fallback(ErrorCode::PhotoUploadFailed, std::string(upload.file_name));
  std::uint64_t attempt = 1;
  for (;;) {
    const auto reply = client.send(build_attempt(upload, fallback));
    std::string transient_message;
    if (!reply) {
      // No reply, whatever the reason (a refused URL or header included), is worth another try.
      transient_message = reply.error().text();
    } else if (reply->is_success()) {
      return {};
    } else if (is_transient_status(reply->status())) {
      transient_message = "HTTP " + http::status_with_reason(reply->status());
    } else {
      // A refusal that is not transient ends the upload at once, with its body mapped through
      // kPhotoCodes or else the fallback.
      return fail(http::error_from_response(*reply, kPhotoCodes, fallback));
    }

    // attempt counts tries already made, so with MAX_UPLOAD_ATTEMPTS of 3 the third transient
    // failure ends with the last message plus "(after 3 attempts)".
    if (attempt >= MAX_UPLOAD_ATTEMPTS) {
      return fail(fallback.with_detail(transient_message + " (after " + std::to_string(MAX_UPLOAD_ATTEMPTS) +
                                       " attempts)"));
    }
    ++attempt;
    (void)emit_publish_progress(
        events, publish_progress::UploadRetrying{std::string(upload.file_name), attempt, MAX_UPLOAD_ATTEMPTS});
    // The event announces the coming attempt, and the pause grows linearly: 500 ms before attempt
    // 2 and 1000 ms before attempt 3.
    pause(RETRY_DELAY_STEP * static_cast<std::int64_t>(attempt - 1));
  }
}

}  // namespace quillmere
