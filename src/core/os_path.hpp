#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere {

// The display text of the refusal below.
inline constexpr std::string_view kPathHoldsNul = "file name contains a NUL byte";

// A path text from outside (a command argument, a command line) as a path the system can open.
// The system reads a path only up to its first NUL, so a text holding one would name another
// file: it is refused with kPathHoldsNul, which each caller turns into its own error.
std::expected<std::filesystem::path, std::string> os_path(std::string_view text);

}  // namespace quillmere
