#include "commands/handlers.hpp"

namespace quillmere::handlers {

Reply list_galleries(const CommandContext& context) { return not_built(context); }

Reply delete_gallery(const CommandContext& context) { return not_built(context); }

Reply unlock_gallery(const CommandContext& context) { return not_built(context); }

}  // namespace quillmere::handlers
