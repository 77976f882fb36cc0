#include "commands/handlers.hpp"

namespace quillmere::handlers {

Reply list_images(const CommandContext& context) { return not_built(context); }

}  // namespace quillmere::handlers
