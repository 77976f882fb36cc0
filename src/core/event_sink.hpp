#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quillmere {

// Where progress events go: the calling window in the application, standard output in the
// headless harness. Emission is fire-and-forget for callers; a failure comes back as text.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual std::expected<void, std::string> emit(std::string_view channel, std::string payload_json) = 0;
};

// Shared ownership of an event sink that is never null: it can only be made together with the
// sink, and it has no moved-from state (a move copies).
class SharedEventSink {
 public:
  template <typename Sink, typename... Args>
  static SharedEventSink make(Args&&... args) {
    return SharedEventSink(std::make_shared<Sink>(std::forward<Args>(args)...));
  }

  SharedEventSink(const SharedEventSink&) = default;
  SharedEventSink& operator=(const SharedEventSink&) = default;
  ~SharedEventSink() = default;

  EventSink& operator*() const noexcept { return *sink_; }
  EventSink* operator->() const noexcept { return sink_.get(); }

 private:
  explicit SharedEventSink(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {}

  std::shared_ptr<EventSink> sink_;
};

}  // namespace quillmere
