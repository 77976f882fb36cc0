#include "commands/handlers.hpp"

namespace quillmere::handlers {

Reply get_account_settings(const CommandContext& context) { return not_built(context); }

Reply update_notification_email(const CommandContext& context) { return not_built(context); }

Reply list_languages(const CommandContext& context) { return not_built(context); }

Reply update_language(const CommandContext& context) { return not_built(context); }

Reply upload_logo(const CommandContext& context) { return not_built(context); }

Reply delete_account_logo(const CommandContext& context) { return not_built(context); }

Reply get_account_plan(const CommandContext& context) { return not_built(context); }

}  // namespace quillmere::handlers
