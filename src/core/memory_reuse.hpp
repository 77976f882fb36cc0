#pragma once

#include <cstdint>

namespace quillmere {

// Sets the allocator up for photos processed one at a time. Every thread allocates from one
// arena, so a block freed on any thread serves the next request on any other and a trim
// reaches all freed memory; blocks of 64 MiB and more are mapped on their own and handed back
// as soon as they are freed; smaller freed blocks stay for reuse until released below.
// Called once, first thing in main, before any thread starts.
void reuse_freed_memory() noexcept;

// The bytes of this process resident in memory now; 0 when the system does not tell.
std::uint64_t resident_bytes() noexcept;

// Hands the freed memory kept so far back to the system when the process holds more than
// `resident_limit` bytes, or when its resident size is unknown (0: always).
void release_freed_memory(std::uint64_t resident_limit = 0) noexcept;

}  // namespace quillmere
