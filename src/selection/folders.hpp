#pragma once

#include <string_view>

#include "core/result.hpp"

namespace quillmere::selection {

// True when the text names an existing directory, links followed. A path that cannot be
// inspected, or a text holding NUL (which no path can), is not a directory.
bool is_existing_directory(std::string_view folder) noexcept;

// notADirectory {path = folder} unless the folder is an existing directory.
Status require_directory(std::string_view folder);

// Creates the folder with every missing parent; an existing folder is fine. Failure:
// outputDirUnavailable {path, detail}.
Status create_output_folder(std::string_view folder);

// True when both texts name the same existing directory (same device and inode), however
// they are written: trailing separators, "." and ".." parts and links all resolve alike.
// False when either cannot be inspected.
bool same_directory(std::string_view first, std::string_view second) noexcept;

}  // namespace quillmere::selection
