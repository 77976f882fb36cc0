/*
 * Parses multipart/form-data bodies into ReceivedPart values for recorded requests:
 * multipart_boundary pulls the boundary out of a Content-Type, and parse_multipart splits the raw
 * body on it, reading each part's header lines, name, file name and bytes. Any departure from the
 * expected framing makes parse_multipart return nothing rather than partial parts.
 */
#include "fake_service/multipart_parser.hpp"

namespace quillmere::testing {
namespace {

// The value of `name="..."` inside a Content-Disposition line, backslash escapes resolved;
// `raw` gets the text between the quotes as sent.
std::optional<std::string> quoted_parameter(std::string_view line, std::string_view name, std::string* raw) {
  // The leading "; " keeps a search for name from matching inside filename="...".
  const std::string needle = "; " + std::string(name) + "=\"";
  const std::size_t start = line.find(needle);
  if (start == std::string_view::npos) return std::nullopt;
  std::string value;
  std::size_t i = start + needle.size();
  const std::size_t raw_start = i;
  for (; i < line.size() && line[i] != '"'; ++i) {
    // A backslash takes the next byte literally, so \" yields a quote instead of ending the value.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  // Without a closing quote nothing is returned and raw is left as it was.
  if (i >= line.size()) return std::nullopt;
  if (raw != nullptr) *raw = std::string(line.substr(raw_start, i - raw_start));
  return value;
}

}  // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type) {
  constexpr std::string_view kPrefix = "multipart/form-data";
  // The prefix is compared case included; the value after boundary= is cut at the next ';', and
  // boundary="abc" loses its quotes, giving abc.
  if (!content_type.starts_with(kPrefix)) return std::nullopt;
  const std::size_t at = content_type.find("boundary=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = content_type.substr(at + 9);
  const std::size_t end = value.find(';');
  value = value.substr(0, end);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

std::optional<std::vector<ReceivedPart>> parse_multipart(std::string_view body, std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  const std::string separator = "\r\n" + delimiter;
  // Text before the first delimiter is not accepted.
  if (!body.starts_with(delimiter)) return std::nullopt;
  std::size_t pos = delimiter.size();
  std::vector<ReceivedPart> parts;
  while (true) {
    // After a delimiter, "--" closes the body, which may end there or with one CRLF; anything else
    // must be a CRLF starting a new part.
    if (body.substr(pos).starts_with("--")) {
      return body.substr(pos + 2) == "\r\n" || pos + 2 == body.size() ? std::optional(parts) : std::nullopt;
    }
    if (!body.substr(pos).starts_with("\r\n")) return std::nullopt;
    pos += 2;
    const std::size_t head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string_view::npos) return std::nullopt;
    ReceivedPart part;
    std::string_view head = body.substr(pos, head_end - pos);
    while (!head.empty()) {
      const std::size_t eol = head.find("\r\n");
      part.header_lines.emplace_back(head.substr(0, eol));
      head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
    }
    // If several Content-Disposition lines appear, the last one sets name and file name.
    for (const std::string& line : part.header_lines) {
      if (!line.starts_with("Content-Disposition: form-data")) continue;
      part.name = quoted_parameter(line, "name", nullptr).value_or("");
      part.file_name = quoted_parameter(line, "filename", &part.raw_file_name);
    }
    const std::size_t data_start = head_end + 4;
    // Part data runs up to CRLF plus the delimiter, so that CRLF is not part of the bytes.
    const std::size_t data_end = body.find(separator, data_start);
    if (data_end == std::string_view::npos) return std::nullopt;
    part.bytes = std::string(body.substr(data_start, data_end - data_start));
    parts.push_back(std::move(part));
    pos = data_end + separator.size();
  }
}

}  // namespace quillmere::testing
