#include "commands/dispatcher.hpp"

#include "commands/command_table.hpp"
#include "core/json/json_writer.hpp"

namespace quillmere {
namespace {

void run_and_answer(const CommandEntry& entry, InvokeCall& call, const CommandServices& services) {
  const CommandContext context{Arguments(entry.name, call.args), call.events, services};
  Reply reply = entry.handler(context);
  if (reply.ok) {
    call.responder.resolve(std::move(reply.json));
  } else {
    call.responder.reject(std::move(reply.json));
  }
}

}  // namespace

Dispatcher::Dispatcher(CommandServices services) : services_(services), serial_("qm-serial", 1) {}

bool Dispatcher::dispatch_command(InvokeCall&& call) {
  const CommandEntry* entry = find_command(call.name);
  if (entry == nullptr) return false;

  switch (entry->mode) {
    case CommandMode::Inline:
      // The caller keeps the call, so a body that throws must settle it here.
      try {
        run_and_answer(*entry, call, services_);
      } catch (...) {
        call.responder.abandon();
      }
      break;
    case CommandMode::Task:
      services_.runtime.spawn(
          [entry, call = std::move(call), &services = services_]() mutable { run_and_answer(*entry, call, services); });
      break;
    case CommandMode::Serial:
      serial_.submit([entry, call = std::move(call), &services = services_]() mutable {
        try {
          run_and_answer(*entry, call, services);
        } catch (...) {
          // The call's responder settles it as it unwinds.
        }
      });
      break;
  }
  return true;
}

std::string command_not_found(std::string_view name) {
  return json_string("Command " + std::string(name) + " not found");
}

}  // namespace quillmere
