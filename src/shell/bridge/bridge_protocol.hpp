#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillmere::shell {

// One call of the page: postMessage(JSON.stringify({cmd, args})).
struct PageCall {
  std::string cmd;
  nlohmann::json args;  // an object; {} when the page sent none
};

// The call, or the text of the rejection for a message that is not one.
std::expected<PageCall, std::string> parse_page_call(std::string_view message);

// The texts the page's promise resolves with: {"ok":true,"value":V} or {"ok":false,"error":E}.
std::string envelope_ok(std::string_view value_json);
std::string envelope_error(std::string_view error_json);

// A name that begins with "plugin:" is a built-in command of the shell.
bool is_builtin_command(std::string_view name) noexcept;

// The script that hands one event to the page's listener registered under `handler`.
std::string event_delivery_script(std::int64_t handler, std::string_view event, std::uint64_t event_id,
                                  std::string_view payload_json);

}  // namespace quillmere::shell
