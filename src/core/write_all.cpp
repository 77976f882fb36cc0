/*
 * Writes a whole buffer to a descriptor with a loop of write calls.
 */
#include "core/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace quillmere {

std::expected<void, int> write_all(int fd, std::span<const std::byte> bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(errno);
    // A write of zero bytes without an error would otherwise loop forever, so it is reported as
    // error 0.
    if (written == 0) return std::unexpected(0);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace quillmere
