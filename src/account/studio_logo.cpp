/*
 * Uploads and deletes the account logo, both at "/me/logo". An upload first converts the given
 * path, then reads the file on the runtime's blocking pool, then sends a one-part multipart form.
 * A failure at any step becomes logoUploadFailed with that step's detail, so no request is sent
 * unless the file was read.
 */
#include "account/studio_logo.hpp"

#include <array>

#include "account/logo_file.hpp"
#include "core/os_path.hpp"
#include "http/service_call.hpp"

namespace quillmere::account {
namespace {

constexpr std::array<http::CodeEntry, 2> kLogoUploadCodes{{
    {"logoRequiresPaidPlan", ErrorCode::LogoRequiresPaidPlan},
    {"fileNameTooLong", ErrorCode::FileNameTooLong},
}};

constexpr std::string_view kLogoPath = "/me/logo";

}  // namespace

Status upload_logo(TaskRuntime& runtime, std::string_view server_url, const std::string& api_key,
                   const std::string& logo_path) {
  const http::DefaultError fallback(ErrorCode::LogoUploadFailed);
  const auto path = os_path(logo_path);
  if (!path) return fail(fallback.with_detail(path.error()));
  // Two layers of result: the outer one fails when the background task itself fails, and the inner
  // one carries the file's own read error.
  auto read = runtime.run_blocking([&path] { return read_whole_file(*path); });
  if (!read) return fail(fallback.with_detail("background task failed"));
  if (!*read) return fail(fallback.with_detail(std::move(read->error())));

  http::MultipartForm form;
  // The part's name comes from logo_path as given, not from the converted path;
  // "/tmp/studio/logo.png" gives "logo.png".
  form.file_part("logo", logo_file_name(logo_path), **read);
  read->value().clear();
  read->value().shrink_to_fit();
  return http::call_without_reply({.method = http::Method::Put,
                                   .server_url = server_url,
                                   .path = http::ServicePath(kLogoPath),
                                   .api_key = &api_key,
                                   .body = std::move(form),
                                   .codes = kLogoUploadCodes,
                                   .fallback = fallback});
}

Status delete_account_logo(std::string_view server_url, const std::string& api_key) {
  return http::call_without_reply({.method = http::Method::Delete,
                                   .server_url = server_url,
                                   .path = http::ServicePath(kLogoPath),
                                   .api_key = &api_key,
                                   .fallback = http::DefaultError(ErrorCode::LogoDeleteFailed)});
}

}  // namespace quillmere::account
