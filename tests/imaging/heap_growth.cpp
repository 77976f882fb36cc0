#include "heap_growth.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (declared here: GCC ships no header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#define QUILLMERE_COUNTS_HEAP 1
#endif

namespace quillmere::testing {

#ifdef QUILLMERE_COUNTS_HEAP
namespace {

std::atomic<std::int64_t> heap_now{0};
std::atomic<std::int64_t> heap_peak{0};

void on_malloc(const volatile void*, std::size_t size) {
  const std::int64_t now = heap_now.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
  std::int64_t peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}
void on_free(const volatile void* pointer) {
  heap_now.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)));
}

// Installs the hooks once: the runtime keeps a list, and hooks installed twice count twice.
bool install_heap_hooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  return installed;
}

}  // namespace

std::int64_t peak_growth(const std::function<void()>& work) {
  EXPECT_TRUE(install_heap_hooks());
  const std::int64_t start = heap_now.load();
  heap_peak = start;
  work();
  return heap_peak.load() - start;
}
#else
std::int64_t peak_growth(const std::function<void()>& work) {
  work();
  return -1;  // not counted in this build
}
#endif

}  // namespace quillmere::testing
