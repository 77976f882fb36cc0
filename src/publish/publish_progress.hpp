#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "core/event_sink.hpp"

namespace quillmere {

inline constexpr std::string_view kPublishProgressChannel = "watermark://publish-progress";

namespace publish_progress {
struct Started {
  std::uint64_t total = 0;
};
struct PhotoUploaded {
  std::string file_name;
  std::uint64_t index = 0;
  std::uint64_t total = 0;
};
struct UploadRetrying {
  std::string file_name;
  std::uint64_t attempt = 0;
  std::uint64_t attempts = 0;
};
struct Interrupted {
  std::string gallery_id;
  std::string gallery_name;
  std::uint64_t uploaded = 0;
  std::uint64_t total = 0;
  std::string url;
};
struct Finished {
  std::string gallery_id;
  std::string url;
};
}  // namespace publish_progress

using PublishProgress = std::variant<publish_progress::Started, publish_progress::PhotoUploaded,
                                     publish_progress::UploadRetrying, publish_progress::Interrupted,
                                     publish_progress::Finished>;

// Compact JSON, "status" first, then the variant's keys in declared order.
std::string encode_publish_progress(const PublishProgress& progress);

// Sends one payload on the publish channel. The error is returned for the caller to drop.
std::expected<void, std::string> emit_publish_progress(EventSink& events, PublishProgress progress);

}  // namespace quillmere
