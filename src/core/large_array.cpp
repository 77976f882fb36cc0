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
  if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block == nullptr) throw std::bad_alloc();
  // Advice only: without transparent huge pages the block is mapped in small pages as usual.
  (void)::madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

}  // namespace quillmere
