#pragma once

#include <cstddef>
#include <string>

namespace quillmere {

// A strict reader's description of why a text did not decode, with the 1-based place of the
// fault. message() gives "{description} at line {line} column {column}".
struct JsonDecodeError {
  std::string description;
  std::size_t line = 0;
  std::size_t column = 0;

  std::string message() const {
    return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
  }
};

}  // namespace quillmere
