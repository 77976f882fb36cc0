#pragma once

#include <concepts>
#include <ranges>
#include <span>
#include <string>

#include "core/json/json_writer.hpp"

namespace quillmere {

// Writes `items` as one JSON array, each element by `encode_one(writer, item)`.
template <std::ranges::input_range Range, typename EncodeOne>
  requires std::invocable<EncodeOne&, JsonWriter&, std::ranges::range_reference_t<Range>>
void write_array(JsonWriter& writer, Range&& items, EncodeOne encode_one) {
  writer.begin_array();
  for (auto&& item : items) encode_one(writer, item);
  writer.end_array();
}

// The JSON text of `items` as an array on its own.
template <std::ranges::input_range Range, typename EncodeOne>
  requires std::invocable<EncodeOne&, JsonWriter&, std::ranges::range_reference_t<Range>>
std::string encode_array(Range&& items, EncodeOne encode_one) {
  JsonWriter writer;
  write_array(writer, items, std::move(encode_one));
  return std::move(writer).take();
}

// A JSON array of texts.
std::string encode_text_array(std::span<const std::string> texts);

}  // namespace quillmere
