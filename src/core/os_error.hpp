#pragma once

#include <string>
#include <system_error>

namespace quillmere {

// The display text of an operating-system error: "{message} (os error {code})".
std::string os_error_text(int error_number);

// The same for an error code of the standard library; a code outside the system's own
// categories gives its message alone.
std::string os_error_text(const std::error_code& error);

}  // namespace quillmere
