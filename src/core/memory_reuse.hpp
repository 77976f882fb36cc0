#pragma once

namespace quillmere {

// Sets the allocator up for photos processed one at a time. Every thread allocates from one
// arena, so a block freed on any thread serves the next request on any other and a trim
// reaches all freed memory; blocks of 64 MiB and more are mapped on their own and handed back
// as soon as they are freed; smaller freed blocks stay for reuse until release_freed_memory.
// Called once, first thing in main, before any thread starts.
void reuse_freed_memory() noexcept;

// Hands the freed memory kept so far back to the system (after each photo of a publish).
void release_freed_memory() noexcept;

}  // namespace quillmere
