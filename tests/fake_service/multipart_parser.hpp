#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::testing {

// One part of a multipart/form-data body as the fake service received it.
struct ReceivedPart {
  std::vector<std::string> header_lines;  // exactly as sent, without the line ends
  std::string name;
  std::optional<std::string> file_name;  // backslash escapes resolved
  std::string raw_file_name;             // as it stood between the quotes
  std::string bytes;
};

// The boundary parameter of a multipart Content-Type; nullopt when there is none.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// Splits a multipart/form-data body; nullopt when it is not well formed (missing delimiter,
// a part without its blank line, no closing delimiter).
std::optional<std::vector<ReceivedPart>> parse_multipart(std::string_view body, std::string_view boundary);

}  // namespace quillmere::testing
