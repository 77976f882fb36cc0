#pragma once

#include "commands/command_context.hpp"
#include "commands/invoke_call.hpp"
#include "core/thread_pool.hpp"

namespace quillmere {

// The one invoke handler. Owns nothing but the serial queue of the credential-store commands.
class Dispatcher {
 public:
  explicit Dispatcher(CommandServices services);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // A known name: answers an inline command or starts its task, and returns true (the call
  // has been taken). An unknown name: returns false and leaves the call untouched, so the
  // shell can reject it with "Command {} not found".
  bool dispatch_command(InvokeCall&& call);

 private:
  CommandServices services_;
  ThreadPool serial_;
};

// The shell's rejection of an unknown command name, as a JSON value text.
std::string command_not_found(std::string_view name);

}  // namespace quillmere
