#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/memory_reuse.hpp"

namespace {

// The resident size the kernel reports in /proc/self/status, in bytes.
std::uint64_t status_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      std::uint64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

TEST(MemoryReuse, ResidentBytesAreTheProcessResidentSize) {
  const std::uint64_t before = status_resident_bytes();
  const std::uint64_t resident = quillmere::resident_bytes();
  const std::uint64_t after = status_resident_bytes();
  ASSERT_GT(before, 0U);
  // Read between two readings of the same figure; a little slack for pages touched meanwhile.
  constexpr std::uint64_t kSlack = 1 << 20;
  EXPECT_GE(resident + kSlack, std::min(before, after));
  EXPECT_LE(resident, std::max(before, after) + kSlack);
}

}  // namespace
