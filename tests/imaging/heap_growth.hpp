#pragma once

#include <cstdint>
#include <functional>

namespace quillmere::testing {

// The heap's peak growth in bytes while `work` runs, counted by the sanitizer's allocation hooks
// (so untouched reservations count too), on every thread; -1 in a build without them.
std::int64_t peak_growth(const std::function<void()>& work);

}  // namespace quillmere::testing
