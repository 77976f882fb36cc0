#pragma once

#include <string>

namespace quillmere {

// The display text of an operating-system error: "{message} (os error {code})".
std::string os_error_text(int error_number);

}  // namespace quillmere
