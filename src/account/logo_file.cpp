/*
 * Reads a file whole through a raw descriptor, and picks the file name given to an uploaded logo
 * from a slash-separated path.
 */
#include "account/logo_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/os_error.hpp"
#include "core/unique_fd.hpp"

namespace quillmere::account {

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(os_error_text(errno));
  std::string bytes;
  std::array<char, 64 * 1024> buffer{};
  // Reads 64 KiB chunks until read returns zero at end of file. A read interrupted by a signal is
  // retried; any other failure returns the system's error text.
  while (true) {
    const ssize_t n = read(file.get(), buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return bytes;
}

std::string logo_file_name(std::string_view path) {
  std::string_view last;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    if (!component.empty() && component != ".") last = component;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  // ".." is kept as a component, so "x/.." ends here and gives "logo", as do "" and "/". "a/b/./"
  // gives "b".
  if (last.empty() || last == "..") return "logo";
  return std::string(last);
}

}  // namespace quillmere::account
