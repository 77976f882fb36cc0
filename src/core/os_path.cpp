/*
 * Turns a path text from outside into a filesystem path, refusing any text that holds a NUL byte.
 */
#include "core/os_path.hpp"

namespace quillmere {

std::expected<std::filesystem::path, std::string> os_path(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::unexpected(std::string(kPathHoldsNul));
  return std::filesystem::path(std::string(text));
}

}  // namespace quillmere
