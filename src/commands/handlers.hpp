#pragma once

#include "commands/command_context.hpp"

// Command bodies as the dispatcher sees them: each pulls its arguments in table order, runs
// its subsystem and turns the outcome into a Reply.
namespace quillmere::handlers {

Reply list_images(const CommandContext& context);
Reply precheck_export_conflicts(const CommandContext& context);
Reply precheck_annotation_conflicts(const CommandContext& context);
Reply publish_gallery(const CommandContext& context);
Reply get_account_settings(const CommandContext& context);
Reply update_notification_email(const CommandContext& context);
Reply list_languages(const CommandContext& context);
Reply update_language(const CommandContext& context);
Reply upload_logo(const CommandContext& context);
Reply delete_account_logo(const CommandContext& context);
Reply list_galleries(const CommandContext& context);
Reply delete_gallery(const CommandContext& context);
Reply unlock_gallery(const CommandContext& context);
Reply get_account_plan(const CommandContext& context);
Reply fetch_selections(const CommandContext& context);
Reply fetch_annotated_photos(const CommandContext& context);
Reply export_selected(const CommandContext& context);
Reply download_annotations(const CommandContext& context);
Reply load_api_key(const CommandContext& context);
Reply save_api_key(const CommandContext& context);
// A newer key command gives up a store call that it makes moot (ApiKeyStore::supersede).
void load_api_key_queued(const CommandServices& services);
void save_api_key_queued(const CommandServices& services);

}  // namespace quillmere::handlers
