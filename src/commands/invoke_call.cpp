/*
 * Settles a UI call once: the Settle function is taken out before it is used, so resolve, reject
 * and destruction each answer at most once.
 */
#include "commands/invoke_call.hpp"

#include <utility>

#include "core/json/json_writer.hpp"

namespace quillmere {

Responder::Responder(std::string command, Settle settle)
    : command_(std::move(command)), settle_(std::move(settle)) {}

// Exchanging in null leaves the source settled, so its destructor stays silent.
Responder::Responder(Responder&& other) noexcept
    : command_(std::move(other.command_)), settle_(std::exchange(other.settle_, nullptr)) {}

Responder::~Responder() { abandon(); }

void Responder::abandon() {
  if (settle_) reject(json_string("command " + command_ + " ended without an answer"));
}

void Responder::resolve(std::string json_text) {
  Settle settle = std::exchange(settle_, nullptr);
  if (settle) settle(true, std::move(json_text));
}

void Responder::reject(std::string json_value) {
  Settle settle = std::exchange(settle_, nullptr);
  if (settle) settle(false, std::move(json_value));
}

}  // namespace quillmere
