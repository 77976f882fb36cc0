/*
 * Rejects any command routed here with a JSON string "command {name} is not built yet".
 */
#include "commands/handlers.hpp"
#include "core/json/json_writer.hpp"

namespace quillmere::handlers {

Reply not_built(const CommandContext& context) {
  return Reply::reject(json_string("command " + std::string(context.args.command()) + " is not built yet"));
}

}  // namespace quillmere::handlers
