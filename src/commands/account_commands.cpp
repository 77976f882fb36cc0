#include "account/account_settings.hpp"
#include "account/notification_languages.hpp"
#include "account/studio_logo.hpp"
#include "commands/handlers.hpp"
#include "core/json/json_writer.hpp"
#include "core/records/account_records.hpp"

namespace quillmere::handlers {
namespace {

// The encoded value of a success, or the error's rejection.
template <typename T, typename Encode>
Reply answer(const Result<T>& result, Encode&& encode) {
  return result ? Reply::resolve(encode(*result)) : Reply::error(result.error());
}

// null for a success, or the error's rejection.
Reply answer_null(const Status& status) { return status ? Reply::resolve("null") : Reply::error(status.error()); }

}  // namespace

Reply get_account_settings(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  const auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  return answer(account::get_account_settings(*server_url, *api_key), encode_account_settings);
}

Reply update_notification_email(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  const auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  const auto notification_email = context.args.text("notificationEmail");
  if (!notification_email) return notification_email.error().reply();
  return answer(account::update_notification_email(*server_url, *api_key, *notification_email),
                encode_notification_email_settings);
}

Reply list_languages(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  return answer(account::list_languages(*server_url), encode_language_options);
}

Reply update_language(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  const auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  const auto language = context.args.text("language");
  if (!language) return language.error().reply();
  return answer(account::update_language(*server_url, *api_key, *language), encode_language_settings);
}

Reply upload_logo(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  const auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  const auto logo_path = context.args.text("logoPath");
  if (!logo_path) return logo_path.error().reply();
  return answer_null(account::upload_logo(context.services.runtime, *server_url, *api_key, *logo_path));
}

Reply delete_account_logo(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  const auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  return answer_null(account::delete_account_logo(*server_url, *api_key));
}

Reply get_account_plan(const CommandContext& context) {
  const auto server_url = context.args.text("serverUrl");
  if (!server_url) return server_url.error().reply();
  const auto api_key = context.args.text("apiKey");
  if (!api_key) return api_key.error().reply();
  return answer(account::get_account_plan(*server_url, *api_key), json_string);
}

}  // namespace quillmere::handlers
