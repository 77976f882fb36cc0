#include "core/memory_reuse.hpp"

#include <malloc.h>

namespace quillmere {

namespace {
// Above any buffer one photo needs (its memory budget is 512 MiB).
constexpr int kLargeBlock = 1 << 30;
}  // namespace

void reuse_freed_memory() noexcept {
  (void)mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  (void)mallopt(M_TRIM_THRESHOLD, kLargeBlock);
}

void release_freed_memory() noexcept { (void)malloc_trim(0); }

}  // namespace quillmere
