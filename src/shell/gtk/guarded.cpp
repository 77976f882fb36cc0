/*
 * Logs a failed guarded callback to standard error; when building the exception text itself
 * throws, a shorter line without that text is written instead.
 */
#include "shell/gtk/guarded.hpp"

#include <cstdio>
#include <string>

#include "core/exception_text.hpp"

namespace quillmere::shell {

void log_callback_failure(std::string_view where, std::exception_ptr error) noexcept {
  try {
    const std::string text = exception_text(error);
    // The %.*s form with an explicit length is needed because a string_view need not end in a NUL
    // byte.
    std::fprintf(stderr, "quillmere: %.*s failed: %s\n", static_cast<int>(where.size()), where.data(), text.c_str());
  } catch (...) {
    std::fprintf(stderr, "quillmere: %.*s failed (out of memory)\n", static_cast<int>(where.size()), where.data());
  }
}

}  // namespace quillmere::shell
