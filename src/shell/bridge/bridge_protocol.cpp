/*
 * Parses the messages a page posts into command calls and builds the texts sent back to it: the
 * result envelopes and the script that delivers an event to a listener.
 */
#include "shell/bridge/bridge_protocol.hpp"

#include "core/json/json_writer.hpp"

namespace quillmere::shell {

std::expected<PageCall, std::string> parse_page_call(std::string_view message) {
  // A parse that does not throw: invalid JSON gives a discarded value instead of an exception.
  nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::unexpected("invalid invoke message");
  const auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return std::unexpected("invalid invoke message: no command name");
  PageCall call{cmd->get<std::string>(), nlohmann::json::object()};
  // A missing or null args becomes an empty object, and any other value that is not an object is
  // rejected.
  if (const auto args = parsed.find("args"); args != parsed.end() && !args->is_null()) {
    if (!args->is_object()) return std::unexpected("invalid invoke message: arguments are not an object");
    call.args = std::move(*args);
  }
  return call;
}

std::string envelope_ok(std::string_view value_json) {
  // `value_json` is inserted as it is, so it must already be valid JSON.
  return std::string(R"({"ok":true,"value":)").append(value_json).append("}");
}

std::string envelope_error(std::string_view error_json) {
  return std::string(R"({"ok":false,"error":)").append(error_json).append("}");
}

bool is_builtin_command(std::string_view name) noexcept { return name.starts_with("plugin:"); }

std::string event_delivery_script(std::int64_t handler, std::string_view event, std::uint64_t event_id,
                                  std::string_view payload_json) {
  // The guard makes the script do nothing when the page has no __quillmereDeliver function.
  std::string script = "window.__quillmereDeliver && window.__quillmereDeliver(";
  script += std::to_string(handler);
  script += R"(, {"event":)";
  // The event name is encoded as a JSON string, while the payload is inserted raw.
  script += json_string(event);
  script += R"(,"id":)";
  script += std::to_string(event_id);
  script += R"(,"payload":)";
  script += payload_json;
  script += "});";
  return script;
}

}  // namespace quillmere::shell
