#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere::http {

// A multipart/form-data body built by hand: each part carries only its Content-Disposition
// header with a name and a file name, never a Content-Type line, in the order added. The
// boundary is new for every form: four random 64-bit numbers as 16 lower-case hex digits each,
// joined by hyphens.
class MultipartForm {
 public:
  MultipartForm();
  // Test seam: a fixed boundary.
  explicit MultipartForm(std::string boundary);

  MultipartForm& file_part(std::string_view name, std::string_view file_name, std::string_view bytes);

  const std::string& boundary() const noexcept { return boundary_; }
  std::string content_type() const;
  // The complete body, closing delimiter included.
  std::string finish() &&;

 private:
  std::string boundary_;
  std::string body_;
};

std::string random_boundary();

// The filename parameter's text: backslash and double quote escaped with a backslash, carriage
// return and line feed written as %0D and %0A so no header line can be broken, all other bytes
// as they are.
std::string escape_file_name(std::string_view file_name);

}  // namespace quillmere::http
