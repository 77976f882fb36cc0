#pragma once

#include <string>
#include <string_view>

#include "core/records/account_records.hpp"
#include "core/result.hpp"

// The account resource "/me": its settings, its plan and the notification e-mail address.
namespace quillmere::account {

// GET /me as AccountSettings; default error accountSettingsFetchFailed.
Result<AccountSettings> get_account_settings(std::string_view server_url, const std::string& api_key);

// PUT /me {"notificationEmail"}; the service's NotificationEmailSettings. "invalidNotificationEmail"
// gives invalidNotificationEmail; default error notificationEmailUpdateFailed.
Result<NotificationEmailSettings> update_notification_email(std::string_view server_url, const std::string& api_key,
                                                            std::string_view notification_email);

// GET /me reduced to its plan; default error accountPlanFetchFailed.
Result<std::string> get_account_plan(std::string_view server_url, const std::string& api_key);

}  // namespace quillmere::account
