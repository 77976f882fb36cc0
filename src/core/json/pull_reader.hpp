#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/decode_error.hpp"

namespace quillmere {

using DecodeStatus = std::expected<void, JsonDecodeError>;
template <typename T>
using Decoded = std::expected<T, JsonDecodeError>;

enum class JsonKind : std::uint8_t { Null, Boolean, Number, String, Array, Object, Other, End };

// A strict pull reader over one JSON text. Standard JSON only (no comments, no trailing commas,
// no leading zeros, no byte-order mark); strings must decode to valid Unicode.
//
// Every failure carries the place where it was detected: 1-based line, and the column as the
// count of bytes of that line read so far. Reads that consume the fault report the place after
// it; faults seen by looking ahead ("peek" faults) include the byte looked at.
class JsonPullReader {
 public:
  explicit JsonPullReader(std::string_view text) noexcept : text_(text) {}

  // Skips whitespace and tells the kind of the next value from its first byte.
  JsonKind peek_kind() noexcept;

  // Typed reads. A value of another kind fails with "invalid type: {found}, expected {expected}";
  // the unexpected value is read to describe it, as the position of the failure needs.
  Decoded<std::string> read_string(std::string_view expected = "a string");
  Decoded<bool> read_bool(std::string_view expected = "a boolean");
  // Unsigned integers written with digits only; "-0", "12.0" and "1e2" are not integers.
  Decoded<std::uint64_t> read_u64();
  Decoded<std::uint32_t> read_u32();
  // Consumes a null and answers true, or answers false and leaves the value.
  Decoded<bool> read_null();

  // Objects: begin_object() consumes "{"; next_key() gives each key, or none at the closing
  // brace; read_colon() must precede the key's value; end_object() consumes "}".
  DecodeStatus begin_object(std::string_view expected);
  Decoded<std::optional<std::string>> next_key();
  DecodeStatus read_colon();
  DecodeStatus end_object();

  // Arrays: next_element() answers true when another element follows (its comma consumed)
  // and false at the closing bracket; end_array() consumes "]" and fails on anything after
  // the elements read ("trailing characters", or "trailing comma" before the bracket).
  DecodeStatus begin_array(std::string_view expected);
  Decoded<bool> next_element();
  DecodeStatus end_array();

  // Skips one well-formed value of any kind.
  DecodeStatus skip_value();
  // Only whitespace may follow the value read.
  DecodeStatus finish();

  // "invalid type: {found}, expected {expected}" for the next value.
  JsonDecodeError invalid_type(std::string_view expected);
  // A record-level failure (missing or duplicate field, wrong length) inside an object or array,
  // placed where the record's closing step leaves the input.
  JsonDecodeError object_fault(std::string description);
  JsonDecodeError array_fault(std::string description);

 private:
  // Moves past ordinary string bytes to the next quote, backslash or control character.
  DecodeStatus scan_plain_run();
  // Moves to the next entry of the innermost object or array: false at its closing bracket,
  // true once the separator (none before the first entry) has been consumed.
  Decoded<bool> advance_to_entry(char close, std::string_view eof_text, std::string_view separator_fault);
  // Consumes the opening `open` of an object or array; anything else is a type error.
  DecodeStatus begin_container(char open, std::string_view expected);
  // Moves past a run of decimal digits; whether there was one.
  bool skip_digits() noexcept;
  using Number = std::variant<std::uint64_t, std::int64_t, double>;

  std::optional<unsigned char> peek() const noexcept;
  void skip_whitespace() noexcept;
  JsonDecodeError error(std::string description) const;
  JsonDecodeError peek_error(std::string description) const;
  JsonDecodeError error_at(std::size_t index, std::string description) const;

  DecodeStatus parse_ident(std::string_view rest);
  Decoded<Number> parse_number(bool positive);
  Decoded<double> parse_fraction_and_exponent(bool positive, std::size_t start);
  DecodeStatus skip_number();
  Decoded<std::string> parse_string_body();
  DecodeStatus parse_escape(std::string& out);
  Decoded<std::uint16_t> read_hex4();
  DecodeStatus skip_string_body();
  Decoded<std::uint64_t> read_unsigned(std::uint64_t max, std::string_view expected);

  std::string_view text_;
  std::size_t index_ = 0;
  std::vector<bool> first_;  // per open object or array: no entry read yet
};

}  // namespace quillmere
