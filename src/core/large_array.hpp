#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace quillmere {

// The size of a transparent huge page, and the alignment of large blocks.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} * 1024 * 1024;

struct FreeBlock {
  void operator()(void* block) const noexcept;
};

// An array of trivial objects in a block from allocate_large_block.
template <typename T>
using LargeArray = std::unique_ptr<T[], FreeBlock>;

// Uninitialised memory of `bytes` bytes, freed by FreeBlock. Blocks of 2 MiB and more are
// aligned to 2 MiB and their whole 2 MiB pages advised for transparent huge pages, so the
// kernel maps them a huge page per fault rather than 4 KiB per fault: on a large raster, 4 KiB
// faults cost more time than the pixel work. Throws std::bad_alloc when no memory is left.
void* allocate_large_block(std::size_t bytes);

// Hands the whole pages within bytes [from, to) of `block` back to the system; they read as
// zero afterwards. For data that will not be read again.
void discard_pages(void* block, std::size_t from, std::size_t to) noexcept;

template <typename T>
LargeArray<T> make_large_array_for_overwrite(std::size_t count) {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
  if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
  return LargeArray<T>(static_cast<T*>(allocate_large_block(count * sizeof(T))));
}

}  // namespace quillmere
