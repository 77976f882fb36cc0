#pragma once

#include <exception>
#include <string>

namespace quillmere {

// The message of a caught exception: its what(), "out of memory" for std::bad_alloc, and
// "unknown exception" for anything that is not a std::exception.
std::string exception_text(std::exception_ptr error);

}  // namespace quillmere
