/*
 * Turns a ServiceCall into a Request and sends it: call_request adds the body and the reply
 * handling, send_call maps the outcome, and the wrappers make a client per call and reduce the
 * reply to a Status.
 */
#include "http/service_call.hpp"

namespace quillmere::http {

Request call_request(ServiceCall call, const ReplyBody& reply) {
  Request request = service_request(call.method, call.server_url, call.path, call.api_key);
  // A std::monostate body leaves the request without a body.
  if (auto* json = std::get_if<JsonBody>(&call.body)) {
    request.json_body(std::move(json->text));
  } else if (auto* form = std::get_if<MultipartForm>(&call.body)) {
    request.multipart_body(std::move(*form));
  }
  if (std::holds_alternative<ReplyUnread>(reply)) {
    leave_success_body_unread(request);
  } else if (const auto* file = std::get_if<ReplyToFile>(&reply)) {
    // A file reply raises the success ceiling from kJsonReplyLimit to kMediaReplyLimit.
    request.reply_limit(kMediaReplyLimit).reply_to_file(file->fd);
  }
  return request;
}

Result<Response> send_call(HttpClient& client, ServiceCall call, ReplyBody reply) {
  // codes and fallback are copied out first because call is moved into call_request on the next
  // line.
  const CodeTable codes = call.codes;
  const DefaultError fallback = call.fallback;
  const Request request = call_request(std::move(call), reply);
  return send_service_request(client, request, codes, fallback);
}

Result<Response> send_call(ServiceCall call, ReplyBody reply) {
  HttpClient client = build_http_client();
  return send_call(client, std::move(call), reply);
}

Status call_without_reply(ServiceCall call) {
  const Result<Response> response = send_call(std::move(call), ReplyUnread{});
  if (!response) return fail(response.error());
  return {};
}

Status call_into_file(ServiceCall call, int fd, const FileWriteDetail& write_failure) {
  const DefaultError fallback = call.fallback;
  const Result<Response> response = send_call(std::move(call), ReplyToFile{fd});
  if (!response) return fail(response.error());
  // A 2xx reply can still carry a body error: a FileWrite one gets the caller's text for its
  // errno, any other the client's text.
  if (const auto bytes = response->bytes(); !bytes) {
    const ClientError& error = bytes.error();
    if (error.kind() == ErrorKind::FileWrite) return fail(fallback.with_detail(write_failure(error.os_error())));
    return fail(transport_failure(error, fallback));
  }
  return {};
}

}  // namespace quillmere::http
