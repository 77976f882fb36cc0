#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quillmere {

// Compact JSON text writer: no whitespace, keys in the order written, commas placed for the
// caller. Strings escape only the quotation mark, the backslash and control characters;
// invalid UTF-8 is replaced with U+FFFD so the output is always valid JSON.
class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  JsonWriter& number(std::uint64_t value);
  JsonWriter& number(std::int64_t value);
  JsonWriter& number(std::uint32_t value) { return number(static_cast<std::uint64_t>(value)); }
  JsonWriter& number(double value);
  // Appends already-valid JSON text as one value.
  JsonWriter& raw(std::string_view json);

  // Absent optionals are written as null.
  JsonWriter& optional_string(const std::optional<std::string>& text) {
    return text ? string(std::string_view(*text)) : null();
  }
  template <typename Int>
  JsonWriter& optional_number(const std::optional<Int>& value) {
    return value ? number(*value) : null();
  }

  const std::string& text() const& noexcept { return out_; }
  std::string take() && { return std::move(out_); }

 private:
  void before_value();

  std::string out_;
  std::vector<bool> first_in_scope_;
  bool after_key_ = false;
};

void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

}  // namespace quillmere
