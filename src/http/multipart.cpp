#include "http/multipart.hpp"

#include <cstdint>
#include <random>

namespace quillmere::http {

std::string random_boundary() {
  std::random_device device;
  std::string out;
  out.reserve(4 * 16 + 3);
  constexpr char kHex[] = "0123456789abcdef";
  for (int n = 0; n < 4; ++n) {
    const std::uint64_t value = (std::uint64_t{device()} << 32) | std::uint64_t{device()};
    if (n > 0) out += '-';
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0x0F];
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

std::string MultipartForm::finish() && {
  body_ += "--";
  body_ += boundary_;
  body_ += "--\r\n";
  return std::move(body_);
}

}  // namespace quillmere::http
