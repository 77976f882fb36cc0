#pragma once

#include <span>
#include <string_view>

#include "commands/command_context.hpp"

namespace quillmere {

enum class CommandMode {
  Inline,  // answered on the calling thread before dispatch returns
  Task,    // a task on the runtime's workers
  Serial,  // a task on the one serial worker (credential store)
};

struct CommandEntry {
  std::string_view name;
  CommandMode mode;
  CommandHandler handler;
  // Serial commands only: runs on the dispatching thread as the call is queued, before any
  // earlier call of the queue has ended.
  CommandQueuedHook queued = nullptr;
};

std::span<const CommandEntry> command_table() noexcept;

// Exact, byte-for-byte match: one length test, then at most four whole-name comparisons.
const CommandEntry* find_command(std::string_view name) noexcept;

}  // namespace quillmere
