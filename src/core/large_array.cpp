#include "core/large_array.hpp"

#include <sys/mman.h>

#include <cstdlib>

namespace quillmere {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} * 1024 * 1024;

}  // namespace

void FreeBlock::operator()(void* block) const noexcept { std::free(block); }

void* allocate_large_block(std::size_t bytes) {
  if (bytes < kHugePage) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  void* block = nullptr;
  if (::posix_memalign(&block, kHugePage, bytes) != 0) throw std::bad_alloc();
  // Advice only, and for the whole huge pages alone: a huge page at the tail would count 2 MiB
  // of resident memory for the few bytes that reach into it.
  (void)::madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
  return block;
}

}  // namespace quillmere
