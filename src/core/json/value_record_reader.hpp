/*
 * Reads records out of an already parsed nlohmann::json value, using the same layout style and
 * field presence rules as the pull reader. read_json_value chooses by member type at compile time,
 * and any type that is not handled directly goes to read_json_record through
 * ValueRecordLayoutOf<T>::layout. Each ValueFieldLayout holds a plain function pointer, made from
 * a captureless lambda that binds a member pointer. The first failure stops the read and comes
 * back as a message string, and `out` keeps whatever was assigned before it.
 */
#pragma once

// Declarative readers for records held in an already parsed JSON value (the invoke arguments).
// Same rules as record_reader.hpp, except that an object's entries are visited in ascending
// byte order of their keys (the order the parsed value keeps), keys cannot repeat, failures
// carry no position, and an array longer than the record fails with "invalid length {n},
// expected fewer elements in array".

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json/record_reader.hpp"
#include "core/json/value_description.hpp"

namespace quillmere {

using ValueStatus = std::expected<void, std::string>;

// Uses the same value descriptions as the pull reader, so messages from both readers match.
inline std::unexpected<std::string> value_invalid_type(const nlohmann::json& value, std::string_view expected) {
  return std::unexpected("invalid type: " + describe_json_value(value) + ", expected " + std::string(expected));
}

template <typename Record>
struct ValueFieldLayout {
  std::string_view key;
  FieldPresence presence;
  // Captureless lambdas from value_field and value_field_with convert to this pointer.
  ValueStatus (*read)(const nlohmann::json&, Record&);
};

template <typename Record, std::size_t N>
struct ValueRecordLayout {
  std::string_view name;
  std::array<ValueFieldLayout<Record>, N> fields;

  std::string expected() const { return "struct " + std::string(name); }
  // Example: name "LanguageOption" with N = 2 gives "struct LanguageOption with 2 elements".
  std::string expected_length() const {
    return expected() + " with " + std::to_string(N) + (N == 1 ? " element" : " elements");
  }
};

template <typename Record, typename... Fields>
constexpr auto value_record_layout(std::string_view name, Fields... fields) {
  return ValueRecordLayout<Record, sizeof...(Fields)>{name, {fields...}};
}

// Specialised for every record read by read_json_value(), nested ones included.
template <typename Record>
struct ValueRecordLayoutOf;

template <typename Record, std::size_t N>
ValueStatus read_json_record(const nlohmann::json& value, const ValueRecordLayout<Record, N>& layout, Record& out);

// The nearest 32-bit float, infinite beyond its range.
float to_float32(double value) noexcept;

template <typename T>
ValueStatus read_json_value(const nlohmann::json& value, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return value_invalid_type(value, "a string");
    out = value.get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return value_invalid_type(value, "a boolean");
    out = value.get<bool>();
  } else if constexpr (std::is_same_v<T, float>) {
    // Unsigned, signed and float JSON numbers are all accepted. Integers pass through double
    // first, so integers above 2^53 are rounded twice.
    if (value.is_number_unsigned()) {
      out = to_float32(static_cast<double>(value.get<std::uint64_t>()));
    } else if (value.is_number_integer()) {
      out = to_float32(static_cast<double>(value.get<std::int64_t>()));
    } else if (value.is_number_float()) {
      out = to_float32(value.get<double>());
    } else {
      return value_invalid_type(value, "f32");
    }
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    constexpr std::uint64_t kMax = 0xFFFF'FFFFU;
    if (value.is_number_unsigned()) {
      const auto n = value.get<std::uint64_t>();
      // Out of range is "invalid value", not "invalid type": 4294967296 gives "invalid value:
      // integer `4294967296`, expected u32".
      if (n > kMax) return std::unexpected("invalid value: " + describe_unsigned(n) + ", expected u32");
      out = static_cast<std::uint32_t>(n);
    } else if (value.is_number_integer() && !is_minus_zero(value)) {
      const auto n = value.get<std::int64_t>();
      if (n < 0 || static_cast<std::uint64_t>(n) > kMax) {
        return std::unexpected("invalid value: " + describe_signed(n) + ", expected u32");
      }
      out = static_cast<std::uint32_t>(n);
    } else {
      // -0 (the float -0.0, as in replies), a fraction, an exponent or another kind.
      return value_invalid_type(value, "u32");
    }
  } else if constexpr (record_detail::IsOptional<T>::value) {
    // Null clears the optional; any other value must be readable as the inner type, and on failure
    // `out` is left untouched.
    if (value.is_null()) {
      out.reset();
      return {};
    }
    typename T::value_type inner{};
    if (auto status = read_json_value(value, inner); !status) return status;
    out = std::move(inner);
  } else if constexpr (record_detail::IsVector<T>::value) {
    if (!value.is_array()) return value_invalid_type(value, "a sequence");
    // On a failing element, `out` keeps the earlier elements plus the partly read failing one.
    out.clear();
    out.reserve(value.size());
    for (const auto& item : value) {
      if (auto status = read_json_value(item, out.emplace_back()); !status) return status;
    }
  } else {
    return read_json_record(value, ValueRecordLayoutOf<T>::layout, out);
  }
  return {};
}

// A field bound to a data member, read by its type or by `reader` when given.
template <auto Member>
constexpr auto value_field(std::string_view key, std::optional<FieldPresence> presence = std::nullopt) {
  using Traits = record_detail::MemberOf<decltype(Member)>;
  using Record = typename Traits::record;
  using Value = typename Traits::value;
  // Optional members default to Optional and all others to Required, unless a presence is passed.
  const FieldPresence chosen = presence.value_or(record_detail::IsOptional<Value>::value ? FieldPresence::Optional
                                                                                         : FieldPresence::Required);
  return ValueFieldLayout<Record>{key, chosen, [](const nlohmann::json& value, Record& record) -> ValueStatus {
                                  return read_json_value(value, record.*Member);
                                }};
}

template <auto Member, auto Reader>
constexpr auto value_field_with(std::string_view key) {
  using Record = typename record_detail::MemberOf<decltype(Member)>::record;
  // Reader is called with the value and must answer something with operator bool, error() and
  // operator*. Such a field is always Required.
  return ValueFieldLayout<Record>{key, FieldPresence::Required,
                                [](const nlohmann::json& value, Record& record) -> ValueStatus {
                                  auto read = Reader(value);
                                  if (!read) return std::unexpected(std::move(read.error()));
                                  record.*Member = std::move(*read);
                                  return {};
                                }};
}

template <typename Record, std::size_t N>
ValueStatus read_json_record(const nlohmann::json& value, const ValueRecordLayout<Record, N>& layout, Record& out) {
  if (value.is_object()) {
    // Keys of a parsed object are unique, so unlike the pull reader there is no duplicate check.
    std::array<bool, N> seen{};
    for (const auto& [key, item] : value.items()) {
      for (std::size_t i = 0; i < N; ++i) {
        // An unmatched key is ignored; its value was already checked when the text was parsed.
        if (layout.fields[i].key != key) continue;
        seen[i] = true;
        if (auto status = layout.fields[i].read(item, out); !status) return status;
        break;
      }
    }
    // Checked only after every entry, so a bad value under any key is reported before a missing
    // field.
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && layout.fields[i].presence == FieldPresence::Required) {
        return std::unexpected("missing field `" + std::string(layout.fields[i].key) + "`");
      }
    }
    return {};
  }
  if (value.is_array()) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (next >= value.size()) {
        // A Defaulted field keeps whatever `out` already held, and `next` stays put, so every
        // later field also counts as absent. Example: N = 3, a one-element array and a Required
        // field 1 give "invalid length 1, expected struct X with 3 elements".
        if (layout.fields[i].presence == FieldPresence::Defaulted) continue;
        return std::unexpected("invalid length " + std::to_string(i) + ", expected " + layout.expected_length());
      }
      if (auto status = layout.fields[i].read(value[next++], out); !status) return status;
    }
    if (next < value.size()) {
      // Example: three elements for a two-field record give "invalid length 3, expected fewer
      // elements in array".
      return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
    }
    return {};
  }
  // Neither object nor array: e.g. a number gives "invalid type: integer `5`, expected struct X".
  return value_invalid_type(value, layout.expected());
}

}  // namespace quillmere
