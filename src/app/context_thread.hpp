#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "shell/config/app_context.hpp"

namespace quillmere::app {

// The context thread: a fixed name and an 8 MiB stack instead of the platform default.
inline constexpr std::string_view kContextThreadName = "quillmere-generated-context-init";
static_assert(kContextThreadName.size() == 32);
// Linux keeps 15 bytes of a thread name.
inline constexpr std::string_view kContextThreadOsName = "qm-context-init";
static_assert(kContextThreadOsName.size() <= 15);
inline constexpr std::size_t kContextThreadStack = 8'388'608;

enum class ContextFailure {
  ThreadNotStarted,  // detail: the system's error text
  BuildFailed,       // detail: what ended the build
};

struct ContextError {
  ContextFailure failure;
  std::string detail;
};

using ContextBuilder = std::function<shell::AppContext()>;

// Runs `build` on the context thread and joins it at once; the context comes back through the
// join. An exception escaping `build` is the thread's abnormal end.
std::expected<shell::AppContext, ContextError> build_on_context_thread(const ContextBuilder& build);

}  // namespace quillmere::app
