#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/task_runtime.hpp"

// The studio logo that the service keeps with the account.
namespace quillmere::account {

// Reads the file at `logo_path` on the runtime's blocking pool, then PUT /me/logo with a one-part
// form "logo" named after the path's last component. Codes "logoRequiresPaidPlan" and
// "fileNameTooLong" have errors of their own; default error logoUploadFailed. A file that
// cannot be read fails before any request is made. A 2xx reply answers at its head.
Status upload_logo(TaskRuntime& runtime, std::string_view server_url, const std::string& api_key,
                   const std::string& logo_path);

// DELETE /me/logo; default error logoDeleteFailed. A 2xx reply answers at its head.
Status delete_account_logo(std::string_view server_url, const std::string& api_key);

}  // namespace quillmere::account
