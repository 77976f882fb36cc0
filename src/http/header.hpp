#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Header fields and their look-up, names compared without regard to ASCII case.
namespace quillmere::http {

struct Header {
  std::string name;
  std::string value;
};

// The value of the first header of that name.
std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name);
bool has_header(const std::vector<Header>& headers, std::string_view name);
void erase_header(std::vector<Header>& headers, std::string_view name);

}  // namespace quillmere::http
