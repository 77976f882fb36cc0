/*
 * Assembles a multipart/form-data body in one string: each file_part appends a delimiter line, a
 * Content-Disposition line and the raw bytes, and finish() adds the closing delimiter and moves
 * the body out. content_type() names the same boundary that the parts use.
 */
#include "http/multipart.hpp"

#include "core/random_hex.hpp"

namespace quillmere::http {

std::string random_boundary() {
  std::string out;
  // Four groups of 16 digits plus three hyphens make 67 characters.
  out.reserve(4 * 16 + 3);
  for (int n = 0; n < 4; ++n) {
    if (n > 0) out += '-';
    out += random_hex64();
  }
  return out;
}

std::string escape_file_name(std::string_view file_name) {
  std::string out;
  out.reserve(file_name.size());
  for (const char c : file_name) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      // A name such as "a\r\nb" becomes "a%0D%0Ab", so it cannot end the header line.
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      default:
        out += c;
    }
  }
  return out;
}

MultipartForm::MultipartForm() : MultipartForm(random_boundary()) {}

MultipartForm::MultipartForm(std::string boundary) : boundary_(std::move(boundary)) {}

MultipartForm& MultipartForm::file_part(std::string_view name, std::string_view file_name, std::string_view bytes) {
  const std::string escaped = escape_file_name(file_name);
  body_.reserve(body_.size() + boundary_.size() + name.size() + escaped.size() + bytes.size() + 64);
  body_ += "--";
  body_ += boundary_;
  body_ += "\r\nContent-Disposition: form-data; name=\"";
  body_ += name;
  body_ += "\"; filename=\"";
  body_ += escaped;
  body_ += "\"\r\n\r\n";
  body_ += bytes;
  body_ += "\r\n";
  return *this;
}

std::string MultipartForm::content_type() const { return "multipart/form-data; boundary=" + boundary_; }

// Callable only on an rvalue, because it moves the body out.
std::string MultipartForm::finish() && {
  body_ += "--";
  body_ += boundary_;
  body_ += "--\r\n";
  return std::move(body_);
}

}  // namespace quillmere::http
