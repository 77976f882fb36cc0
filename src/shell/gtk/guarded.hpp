#pragma once

#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quillmere::shell {

// Writes "quillmere: {where} failed: {exception text}" to standard error; never throws.
void log_callback_failure(std::string_view where, std::exception_ptr error) noexcept;

// Runs the C++ body of a GLib/GTK/WebKit callback: no exception unwinds into C code. One that
// escapes `body` is logged with `where`; the callback then gives `fallback`.
template <typename R, typename F>
R guarded(std::string_view where, R fallback, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    log_callback_failure(where, std::current_exception());
    return fallback;
  }
}

template <typename F>
  requires std::is_void_v<std::invoke_result_t<F>>
void guarded(std::string_view where, F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
    log_callback_failure(where, std::current_exception());
  }
}

}  // namespace quillmere::shell
