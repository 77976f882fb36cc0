#pragma once

#include <cstddef>
#include <expected>
#include <span>

namespace quillmere {

// Writes all of `bytes` to `fd`, going on after short writes and interrupting signals. The
// error is the errno of the write that failed, or 0 when the system wrote nothing without one.
[[nodiscard]] std::expected<void, int> write_all(int fd, std::span<const std::byte> bytes) noexcept;

}  // namespace quillmere
