#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/json/json_writer.hpp"

namespace quillmere {

// A progress payload: one compact JSON object holding the fields that `fields(writer, p)`
// writes for the variant's alternative p ("status" first by convention).
template <typename Variant, typename Fields>
std::string progress_json(const Variant& progress, Fields&& fields) {
  JsonWriter w;
  w.begin_object();
  std::visit([&w, &fields](const auto& p) { fields(w, p); }, progress);
  w.end_object();
  return std::move(w).take();
}

// "status", then "total": the start of a job.
inline void write_started(JsonWriter& w, std::uint64_t total) {
  w.key("status").string("started").key("total").number(total);
}

// "status", then one file's "fileName", "index" and "total".
inline void write_per_file(JsonWriter& w, std::string_view status, const std::string& file_name, std::uint64_t index,
                           std::uint64_t total) {
  w.key("status").string(status);
  w.key("fileName").string(file_name).key("index").number(index).key("total").number(total);
}

}  // namespace quillmere
