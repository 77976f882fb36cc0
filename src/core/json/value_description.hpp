#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// Short descriptions of a JSON value as they appear in "invalid type: {found}, expected {what}".
// Both the strict reply reader and the argument readers use these, so the texts match.
std::string describe_unsigned(std::uint64_t value);
std::string describe_signed(std::int64_t value);
std::string describe_float(double value);     // floating point `1.5`
std::string describe_string(std::string_view text);  // string "abc", with debug escapes

// Shortest round-trip decimal text of a double: "1.5", "100.0", "1e21", "1.5e-7", "-0.0".
std::string format_shortest_float(double value);

// The description of an already parsed value: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"abc\"", "sequence", "map". The text -0 is the float -0.0,
// as the strict reader reads it.
std::string describe_json_value(const nlohmann::json& value);

// Whether a parsed number was written -0: the parser keeps it as a signed integer zero, while
// every other integer without a minus sign is unsigned.
bool is_minus_zero(const nlohmann::json& value) noexcept;

}  // namespace quillmere
