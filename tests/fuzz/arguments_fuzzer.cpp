// The argument readers on whatever JSON a page could send.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "commands/arguments.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json value = nlohmann::json::parse(data, data + size, nullptr, false);
  // The parse was asked not to throw, so input that is not JSON shows up as discarded and is
  // skipped.
  if (value.is_discarded()) return 0;
  const quillmere::InvokeArgs args{std::move(value)};
  const quillmere::Arguments arguments("fuzz", args);
  // Every reader runs on every key, so each key also meets the readers of the wrong type; results
  // are dropped, and only crashes matter.
  for (const char* key : {"a", "selections", "preset", "name", "flag", "count"}) {
    static_cast<void>(arguments.text(key));
    static_cast<void>(arguments.text_list(key));
    static_cast<void>(arguments.boolean(key));
    static_cast<void>(arguments.selections(key));
    static_cast<void>(arguments.preset(key));
    static_cast<void>(arguments.optional_text(key));
    static_cast<void>(arguments.optional_u32(key));
  }
  return 0;
}
