#include "core/memory_reuse.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "core/unique_fd.hpp"

namespace quillmere {

namespace {
// Blocks at least this large are mapped on their own and unmapped when freed.
constexpr int kMappedBlock = 64 << 20;
// Above the heap's free top in any photo: the heap shrinks only in release_freed_memory.
constexpr int kTrimThreshold = 1 << 30;
}  // namespace

void reuse_freed_memory() noexcept {
  (void)mallopt(M_ARENA_MAX, 1);
  (void)mallopt(M_MMAP_THRESHOLD, kMappedBlock);
  (void)mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

std::uint64_t resident_bytes() noexcept {
  // statm: total pages, then resident pages.
  const UniqueFd file(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return 0;
  std::array<char, 128> text{};
  const ssize_t length = ::read(file.get(), text.data(), text.size());
  if (length <= 0) return 0;
  const char* const begin = text.data();
  const char* const end = begin + length;
  const char* const space = std::find(begin, end, ' ');
  std::uint64_t pages = 0;
  if (space == end || std::from_chars(space + 1, end, pages).ec != std::errc{}) return 0;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  return page_size > 0 ? pages * static_cast<std::uint64_t>(page_size) : 0;
}

void release_freed_memory(std::uint64_t resident_limit) noexcept {
  if (resident_limit != 0) {
    const std::uint64_t resident = resident_bytes();
    if (resident != 0 && resident <= resident_limit) return;
  }
  (void)malloc_trim(0);
}

}  // namespace quillmere
