/*
 * Reads the service's error reply with the strict record reader, using a layout with one field
 * keyed "code".
 */
#include "core/records/error_body.hpp"

#include "core/json/record_reader.hpp"

namespace quillmere {

template <>
struct RecordLayoutOf<ErrorBody> {
  static constexpr auto layout = record_layout<ErrorBody>("ErrorBody", field<&ErrorBody::code>("code"));
};

std::expected<ErrorBody, JsonDecodeError> parse_error_body(std::string_view text) {
  return parse_record<ErrorBody>(text);
}

}  // namespace quillmere
