#pragma once

namespace quillmere {

// Lets the allocator keep large freed blocks (decoded photos, rasters, encoded JPEGs) for the
// next photo instead of handing them back to the system, which would make every photo fault
// its pages in afresh. Called once, first thing in main.
void reuse_freed_memory() noexcept;

// Hands the freed memory kept so far back to the system (at the end of a batch of photos).
void release_freed_memory() noexcept;

}  // namespace quillmere
