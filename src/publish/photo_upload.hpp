#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/event_sink.hpp"
#include "core/result.hpp"
#include "http/client.hpp"

namespace quillmere {

inline constexpr std::uint64_t MAX_UPLOAD_ATTEMPTS = 3;
inline constexpr std::chrono::milliseconds RETRY_DELAY_STEP{500};

struct PhotoUpload {
  std::string_view server_url;  // trailing "/" already removed
  std::string_view gallery_id;
  const std::string& api_key;
  std::string_view file_name;
  std::span<const std::uint8_t> photo;
  std::span<const std::uint8_t> thumbnail;
};

// The pause before a retry; tests replace it to keep time.
using RetryPause = std::function<void(std::chrono::milliseconds)>;

// POST {server}/galleries/{id}/photos with the parts "photos" and "thumbnails". No reply (a
// refused URL or header, a failed connection, sending or time-out), 5xx, 408 and 429 are
// retried up to MAX_UPLOAD_ATTEMPTS attempts in all, with an "uploadRetrying" event and a
// pause of (attempt - 1) x RETRY_DELAY_STEP before each retry. A 2xx reply and a retried
// status are taken at their head: their bodies are never read (a small one is dropped, so
// the connection serves the next upload).
// Errors: unauthorized, appUpdateRequired, the six photo codes, photoUploadFailed.
Status upload_photo(http::HttpClient& client, const PhotoUpload& upload, EventSink& events,
                    const RetryPause& pause);

}  // namespace quillmere
