#include "commands/handlers.hpp"

namespace quillmere::handlers {

Reply publish_gallery(const CommandContext& context) { return not_built(context); }

}  // namespace quillmere::handlers
