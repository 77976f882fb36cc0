#include "core/memory_reuse.hpp"

#include <malloc.h>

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

void release_freed_memory() noexcept { (void)malloc_trim(0); }

}  // namespace quillmere
