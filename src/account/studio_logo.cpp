#include "account/studio_logo.hpp"

#include <array>

#include "account/logo_file.hpp"
#include "core/os_path.hpp"
#include "http/server_call.hpp"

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
  auto read = runtime.run_blocking([&path] { return read_whole_file(*path); });
  if (!read) return fail(fallback.with_detail("background task failed"));
  if (!*read) return fail(fallback.with_detail(std::move(read->error())));

  http::MultipartForm form;
  form.file_part("logo", logo_file_name(logo_path), **read);
  http::Request request = http::service_request(http::Method::Put, server_url, http::ServicePath(kLogoPath), &api_key);
  request.multipart_body(std::move(form));
  http::leave_success_body_unread(request);
  read->value().clear();
  read->value().shrink_to_fit();

  http::HttpClient client = http::build_http_client();
  const Result<http::Response> response = http::send_service_request(client, request, kLogoUploadCodes, fallback);
  if (!response) return fail(response.error());
  return {};
}

Status delete_account_logo(std::string_view server_url, const std::string& api_key) {
  const http::DefaultError fallback(ErrorCode::LogoDeleteFailed);
  http::HttpClient client = http::build_http_client();
  http::Request request =
      http::service_request(http::Method::Delete, server_url, http::ServicePath(kLogoPath), &api_key);
  http::leave_success_body_unread(request);
  const Result<http::Response> response = http::send_service_request(client, request, {}, fallback);
  if (!response) return fail(response.error());
  return {};
}

}  // namespace quillmere::account
