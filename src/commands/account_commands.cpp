/*
 * Command handlers for the account screen. Each pulls its string arguments by key in a fixed order
 * and returns the first argument error as a rejection. It then calls the matching account function
 * and turns the result into a reply: encoded JSON for data, or null for calls that give only a
 * status. Every handler except list_languages also takes "serverUrl" and "apiKey".
 */
#include "account/account_settings.hpp"
#include "account/notification_languages.hpp"
#include "account/studio_logo.hpp"
#include "commands/handlers.hpp"
#include "core/json/json_writer.hpp"
#include "core/records/account_records.hpp"

namespace quillmere::handlers {

Reply get_account_settings(const CommandContext& context) {
  std::string server_url, api_key;
  // Pulling stops at the first failing key, so a call missing both "serverUrl" and "apiKey"
  // reports only "serverUrl".
  ArgumentPuller pull(context.args);
  pull(server_url, &Arguments::text, "serverUrl");
  pull(api_key, &Arguments::text, "apiKey");
  if (pull.failed()) return pull.error().reply();
  return Reply::encoded(account::get_account_settings(server_url, api_key), encode_account_settings);
}

Reply update_notification_email(const CommandContext& context) {
  std::string server_url, api_key, notification_email;
  ArgumentPuller pull(context.args);
  pull(server_url, &Arguments::text, "serverUrl");
  pull(api_key, &Arguments::text, "apiKey");
  pull(notification_email, &Arguments::text, "notificationEmail");
  if (pull.failed()) return pull.error().reply();
  return Reply::encoded(account::update_notification_email(server_url, api_key, notification_email),
                        encode_notification_email_settings);
}

Reply list_languages(const CommandContext& context) {
  std::string server_url;
  ArgumentPuller pull(context.args);
  pull(server_url, &Arguments::text, "serverUrl");
  if (pull.failed()) return pull.error().reply();
  // No API key is pulled: the language list is fetched without authentication.
  return Reply::encoded(account::list_languages(server_url), encode_language_options);
}

Reply update_language(const CommandContext& context) {
  std::string server_url, api_key, language;
  ArgumentPuller pull(context.args);
  pull(server_url, &Arguments::text, "serverUrl");
  pull(api_key, &Arguments::text, "apiKey");
  pull(language, &Arguments::text, "language");
  if (pull.failed()) return pull.error().reply();
  return Reply::encoded(account::update_language(server_url, api_key, language), encode_language_settings);
}

Reply upload_logo(const CommandContext& context) {
  std::string server_url, api_key, logo_path;
  ArgumentPuller pull(context.args);
  pull(server_url, &Arguments::text, "serverUrl");
  pull(api_key, &Arguments::text, "apiKey");
  pull(logo_path, &Arguments::text, "logoPath");
  if (pull.failed()) return pull.error().reply();
  // The runtime is passed on so the logo file is read on its blocking pool, not on the command's
  // own thread.
  return Reply::null_or(account::upload_logo(context.services.runtime, server_url, api_key, logo_path));
}

Reply delete_account_logo(const CommandContext& context) {
  std::string server_url, api_key;
  ArgumentPuller pull(context.args);
  pull(server_url, &Arguments::text, "serverUrl");
  pull(api_key, &Arguments::text, "apiKey");
  if (pull.failed()) return pull.error().reply();
  return Reply::null_or(account::delete_account_logo(server_url, api_key));
}

Reply get_account_plan(const CommandContext& context) {
  std::string server_url, api_key;
  ArgumentPuller pull(context.args);
  pull(server_url, &Arguments::text, "serverUrl");
  pull(api_key, &Arguments::text, "apiKey");
  if (pull.failed()) return pull.error().reply();
  // The plan is a single text, encoded as a JSON string.
  return Reply::encoded(account::get_account_plan(server_url, api_key), json_string);
}

}  // namespace quillmere::handlers
