#pragma once

#include <memory>

#include "commands/arguments.hpp"
#include "core/event_sink.hpp"
#include "core/task_runtime.hpp"

namespace quillmere {

class ApiKeyStore;

// Long-lived services the commands draw on. Owned by whoever owns the dispatcher (the
// application or the harness); commands keep no state of their own.
struct CommandServices {
  TaskRuntime& runtime;
  // The credential store of the key commands; none: they reject.
  ApiKeyStore* api_keys = nullptr;
};

// What one command body sees of its call.
struct CommandContext {
  Arguments args;
  SharedEventSink events;
  const CommandServices& services;
};

using CommandHandler = Reply (*)(const CommandContext& context);
using CommandQueuedHook = void (*)(const CommandServices& services);

}  // namespace quillmere
