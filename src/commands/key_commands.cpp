#include "commands/handlers.hpp"

namespace quillmere::handlers {

Reply load_api_key(const CommandContext& context) { return not_built(context); }

Reply save_api_key(const CommandContext& context) { return not_built(context); }

}  // namespace quillmere::handlers
