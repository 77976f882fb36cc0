#pragma once

// Declarative readers for records: a record lists its fields once, in declaration order, and
// read_record() takes it in object form ({"key": value, ...}) or array form ([value, ...]).
//
//   template <>
//   struct RecordLayoutOf<LanguageOption> {
//     static constexpr auto layout = record_layout<LanguageOption>(
//         "LanguageOption", field<&LanguageOption::code>("code"), field<&LanguageOption::label>("label"));
//   };
//
// Object form: undeclared keys are skipped (their values must be well-formed); a declared key
// twice fails with "duplicate field `{key}`"; after the closing brace the first absent required
// field, in declaration order, fails with "missing field `{key}`". Array form: the field values
// in declaration order, an absent element failing with "invalid length {i}, expected struct
// {Name} with {n} elements"; elements after the last field fail as trailing characters.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json/pull_reader.hpp"

namespace quillmere {

enum class FieldPresence : std::uint8_t {
  Required,   // absent fails
  Optional,   // absent (object form) leaves none; the array form still needs its element
  Defaulted,  // absent, or missing at the end of the array form, leaves the default value
};

template <typename Record>
struct FieldLayout {
  std::string_view key;
  FieldPresence presence;
  DecodeStatus (*read)(JsonPullReader&, Record&);
};

template <typename Record, std::size_t N>
struct RecordLayout {
  std::string_view name;
  std::array<FieldLayout<Record>, N> fields;

  std::string expected() const { return "struct " + std::string(name); }
  std::string expected_length() const {
    return expected() + " with " + std::to_string(N) + (N == 1 ? " element" : " elements");
  }
};

template <typename Record, typename... Fields>
constexpr auto record_layout(std::string_view name, Fields... fields) {
  return RecordLayout<Record, sizeof...(Fields)>{name, {fields...}};
}

// Specialised for every record that read_record() reads, nested ones included:
//   template <> struct RecordLayoutOf<R> { static constexpr auto layout = record_layout<R>(...); };
template <typename Record>
struct RecordLayoutOf;

namespace record_detail {

template <typename>
struct MemberOf;
template <typename Record, typename Value>
struct MemberOf<Value Record::*> {
  using record = Record;
  using value = Value;
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

}  // namespace record_detail

template <typename Record, std::size_t N>
DecodeStatus read_record(JsonPullReader& reader, const RecordLayout<Record, N>& layout, Record& out);

// One value of a field, by its type.
template <typename T>
DecodeStatus read_value(JsonPullReader& reader, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    auto value = reader.read_string();
    if (!value) return std::unexpected(std::move(value.error()));
    out = std::move(*value);
  } else if constexpr (std::is_same_v<T, bool>) {
    auto value = reader.read_bool();
    if (!value) return std::unexpected(std::move(value.error()));
    out = *value;
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    auto value = reader.read_u32();
    if (!value) return std::unexpected(std::move(value.error()));
    out = *value;
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    auto value = reader.read_u64();
    if (!value) return std::unexpected(std::move(value.error()));
    out = *value;
  } else if constexpr (record_detail::IsOptional<T>::value) {
    auto is_null = reader.read_null();
    if (!is_null) return std::unexpected(std::move(is_null.error()));
    if (*is_null) {
      out.reset();
      return {};
    }
    typename T::value_type inner{};
    if (auto status = read_value(reader, inner); !status) return status;
    out = std::move(inner);
  } else if constexpr (record_detail::IsVector<T>::value) {
    if (auto status = reader.begin_array("a sequence"); !status) return status;
    out.clear();
    for (;;) {
      auto more = reader.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (auto status = read_value(reader, out.emplace_back()); !status) return status;
    }
    return reader.end_array();
  } else {
    return read_record(reader, RecordLayoutOf<T>::layout, out);
  }
  return {};
}

// A field bound to a data member: field<&Record::member>("key").
template <auto Member>
constexpr auto field(std::string_view key, std::optional<FieldPresence> presence = std::nullopt) {
  using Traits = record_detail::MemberOf<decltype(Member)>;
  using Record = typename Traits::record;
  using Value = typename Traits::value;
  const FieldPresence chosen = presence.value_or(record_detail::IsOptional<Value>::value ? FieldPresence::Optional
                                                                                         : FieldPresence::Required);
  return FieldLayout<Record>{key, chosen, [](JsonPullReader& reader, Record& record) -> DecodeStatus {
                             return read_value(reader, record.*Member);
                           }};
}

template <typename Record, std::size_t N>
DecodeStatus read_record_object(JsonPullReader& reader, const RecordLayout<Record, N>& layout, Record& out) {
  std::bitset<N> seen;
  for (;;) {
    auto key = reader.next_key();
    if (!key) return std::unexpected(std::move(key.error()));
    if (!*key) break;
    std::size_t index = N;
    for (std::size_t i = 0; i < N; ++i) {
      if (layout.fields[i].key == **key) {
        index = i;
        break;
      }
    }
    if (index == N) {
      if (auto status = reader.read_colon(); !status) return status;
      if (auto status = reader.skip_value(); !status) return status;
      continue;
    }
    if (seen[index]) return std::unexpected(reader.object_fault("duplicate field `" + **key + "`"));
    seen[index] = true;
    if (auto status = reader.read_colon(); !status) return status;
    if (auto status = layout.fields[index].read(reader, out); !status) return status;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i] && layout.fields[i].presence == FieldPresence::Required) {
      return std::unexpected(reader.object_fault("missing field `" + std::string(layout.fields[i].key) + "`"));
    }
  }
  return reader.end_object();
}

template <typename Record, std::size_t N>
DecodeStatus read_record_array(JsonPullReader& reader, const RecordLayout<Record, N>& layout, Record& out) {
  for (std::size_t i = 0; i < N; ++i) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) {
      if (layout.fields[i].presence == FieldPresence::Defaulted) continue;
      return std::unexpected(reader.array_fault("invalid length " + std::to_string(i) + ", expected " +
                                                layout.expected_length()));
    }
    if (auto status = layout.fields[i].read(reader, out); !status) return status;
  }
  return reader.end_array();
}

template <typename Record, std::size_t N>
DecodeStatus read_record(JsonPullReader& reader, const RecordLayout<Record, N>& layout, Record& out) {
  switch (reader.peek_kind()) {
    case JsonKind::Object:
      if (auto status = reader.begin_object(layout.expected()); !status) return status;
      return read_record_object(reader, layout, out);
    case JsonKind::Array:
      if (auto status = reader.begin_array(layout.expected()); !status) return status;
      return read_record_array(reader, layout, out);
    default: return std::unexpected(reader.invalid_type(layout.expected()));
  }
}

// A whole text holding one record, with nothing but whitespace around it.
template <typename Record>
Decoded<Record> parse_record(std::string_view text) {
  JsonPullReader reader(text);
  Record record{};
  if (auto status = read_record(reader, RecordLayoutOf<Record>::layout, record); !status) return std::unexpected(std::move(status.error()));
  if (auto status = reader.finish(); !status) return std::unexpected(std::move(status.error()));
  return record;
}

}  // namespace quillmere
