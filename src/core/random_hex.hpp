#pragma once

#include <string>

namespace quillmere {

// A fresh name part: a 64-bit number from the system's random device as 16 lower-case hex
// digits, most significant first.
std::string random_hex64();

}  // namespace quillmere
