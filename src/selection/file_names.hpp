#pragma once

#include <optional>
#include <string_view>

namespace quillmere::selection {

// A name received from the service is joined to a folder only when it is exactly one plain
// file name. The text is read with a path grammar in which both "/" and "\" separate
// components, a leading "X:" or a leading pair of separators is a prefix and a leading
// separator is the root; "." and ".." are directory components; empty components and a "."
// after the first component produce nothing. The name is plain when that reading gives one
// normal component. A name holding NUL is never plain.
//
// Returns the text of that one component (a view into `name`), or nothing.
std::optional<std::string_view> plain_file_name(std::string_view name) noexcept;

// The stem of a file name: the whole name when it holds no "." or its only "." is the first
// character, else the part before the last ".".
std::string_view file_stem(std::string_view name) noexcept;

// The extension: the part after the last "." where file_stem cut there; none otherwise.
std::optional<std::string_view> file_extension(std::string_view name) noexcept;

// The stem of the one component of a plain file name; none for any other name.
std::optional<std::string_view> safe_file_stem(std::string_view name) noexcept;

}  // namespace quillmere::selection
