#pragma once

// libjpeg error handling shared by the JPEG decoder and encoder. libjpeg reports errors by
// longjmp: every libjpeg call runs inside `guarded`, whose frames between setjmp and the
// library hold only trivially destructible objects; every C++ object lives in the caller.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace quillmere::imaging::jpeg {

// Installed as the libjpeg error manager: `manager` must stay the first member.
struct ErrorState {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
};

// The error_exit handler: keeps the library's message and jumps back into `guarded`.
[[noreturn]] inline void fail(j_common_ptr info) {
  auto* state = reinterpret_cast<ErrorState*>(info->err);
  (*info->err->format_message)(info, state->message);
  std::longjmp(state->jump, 1);
}

// Runs one step of libjpeg calls; false when the library reported an error.
template <typename Step>
bool guarded(ErrorState& state, Step&& step) noexcept {
  if (setjmp(state.jump) != 0) return false;
  step();
  return true;
}

}  // namespace quillmere::imaging::jpeg
