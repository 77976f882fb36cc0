/*
 * Encodes a span of texts as one JSON array, each through JsonWriter::string.
 */
#include "core/json/json_array.hpp"

namespace quillmere {

std::string encode_text_array(std::span<const std::string> texts) {
  return encode_array(texts, [](JsonWriter& writer, const std::string& text) { writer.string(text); });
}

}  // namespace quillmere
