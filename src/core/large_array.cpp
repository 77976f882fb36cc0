#include "core/large_array.hpp"

#include <sys/mman.h>

#include <cstdlib>

namespace quillmere {
namespace {

constexpr std::uintptr_t kPage = 4096;

}  // namespace

void FreeBlock::operator()(void* block) const noexcept { std::free(block); }

void* allocate_large_block(std::size_t bytes) {
  if (bytes < kHugePageBytes) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  void* block = nullptr;
  if (::posix_memalign(&block, kHugePageBytes, bytes) != 0) throw std::bad_alloc();
  // Advice only, and for the whole huge pages alone: a huge page at the tail would count 2 MiB
  // of resident memory for the few bytes that reach into it.
  (void)::madvise(block, bytes / kHugePageBytes * kHugePageBytes, MADV_HUGEPAGE);
  return block;
}

void discard_pages(void* block, std::size_t from, std::size_t to) noexcept {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + from + kPage - 1) / kPage * kPage;
  const std::uintptr_t last = (start + to) / kPage * kPage;
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace quillmere
