#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere::account {

// The whole file, or the system's error text "{message} (os error {code})".
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// The last component of a path, trailing "/" and "." components ignored; "logo" when the
// path has none (empty, only a root, or ending in "..").
std::string logo_file_name(std::string_view path);

}  // namespace quillmere::account
