#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_sink.hpp"

namespace quillmere {

// Arguments that arrived as raw bytes instead of JSON; no command accepts them.
struct RawPayload {
  std::vector<unsigned char> bytes;
};

using InvokeArgs = std::variant<nlohmann::json, RawPayload>;

// Settles one call of the UI exactly once. A responder destroyed unsettled (a task that ended
// without answering) rejects its call with a text naming the command.
class Responder {
 public:
  // `ok` true: `json` is the result's JSON text; false: the rejection's JSON value text.
  using Settle = std::function<void(bool ok, std::string json)>;

  Responder(std::string command, Settle settle);
  // The moved-from responder is settled: it never answers the call a second time.
  Responder(Responder&& other) noexcept;
  Responder& operator=(Responder&&) = delete;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(std::string json_text);
  void reject(std::string json_value);
  // Rejects with "command {name} ended without an answer", as destruction does unsettled.
  void abandon();
  bool settled() const noexcept { return !settle_; }

 private:
  std::string command_;
  Settle settle_;
};

struct InvokeCall {
  std::string name;
  InvokeArgs args;
  Responder responder;
  // The calling window's event emission; commands that report progress take it.
  SharedEventSink events;
};

}  // namespace quillmere
