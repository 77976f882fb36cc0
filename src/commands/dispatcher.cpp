#include "commands/dispatcher.hpp"

#include <cstdio>
#include <memory>

#include "commands/command_table.hpp"
#include "core/exception_text.hpp"
#include "core/json/json_writer.hpp"
#include "keystore/api_key_store.hpp"

namespace quillmere {
namespace {

// Rejects the call with the failure's text and logs it once.
void reject_failure(Responder& responder, std::string_view name, std::exception_ptr error) noexcept {
  try {
    const std::string text = "command " + std::string(name) + " failed: " + exception_text(error);
    std::fprintf(stderr, "quillmere: %s\n", text.c_str());
    responder.reject(json_string(text));
  } catch (...) {
    std::fputs("quillmere: a command failed and could not be answered (out of memory)\n", stderr);
  }
}

// Runs the body and settles the call; an exception out of the body rejects it with its message.
void run_and_answer(const CommandEntry& entry, InvokeCall& call, const CommandServices& services) noexcept {
  try {
    const CommandContext context{Arguments(entry.name, call.args), call.events, services};
    Reply reply = entry.handler(context);
    if (reply.ok) {
      call.responder.resolve(std::move(reply.json));
    } else {
      call.responder.reject(std::move(reply.json));
    }
  } catch (...) {
    reject_failure(call.responder, entry.name, std::current_exception());
  }
}

}  // namespace

Dispatcher::Dispatcher(CommandServices services) : services_(services), serial_("qm-serial", 1) {}

Dispatcher::~Dispatcher() {
  // A key store call still waiting for the store (an unlock prompt) would hold the join of the
  // serial worker.
  if (services_.api_keys != nullptr) services_.api_keys->supersede(KeyCall::Save);
}

bool Dispatcher::dispatch_command(InvokeCall&& call) {
  const CommandEntry* entry = find_command(call.name);
  if (entry == nullptr) return false;

  if (entry->mode == CommandMode::Inline) {
    run_and_answer(*entry, call, services_);
    return true;
  }
  // The task owns its call and a copy of the services, never a reference into the dispatcher.
  // The call is shared so that a task that cannot be started is still answered here.
  auto shared = std::make_shared<InvokeCall>(std::move(call));
  auto task = [entry, shared, services = services_] { run_and_answer(*entry, *shared, services); };
  try {
    if (entry->mode == CommandMode::Task) {
      services_.runtime.spawn(std::move(task));
    } else {
      if (entry->queued != nullptr) entry->queued(services_);
      serial_.submit(std::move(task));
    }
  } catch (...) {
    reject_failure(shared->responder, entry->name, std::current_exception());
  }
  return true;
}

std::string command_not_found(std::string_view name) {
  return json_string("Command " + std::string(name) + " not found");
}

}  // namespace quillmere
