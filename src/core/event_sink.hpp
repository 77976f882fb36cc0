#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quillmere {

// Where progress events go: the calling window in the application, standard output in the
// headless harness. Emission is fire-and-forget for callers; a failure comes back as text.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual std::expected<void, std::string> emit(std::string_view channel, std::string payload_json) = 0;
};

}  // namespace quillmere
