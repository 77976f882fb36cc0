#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/result.hpp"
#include "http/client.hpp"
#include "http/multipart.hpp"
#include "http/server_call.hpp"

// One call to the proofing service described as data (method, path, key, body, code table,
// default error) and sent by the server-call convention. Commands state their call; the steps
// of making the client, building the request, sending and mapping the reply live here.
namespace quillmere::http {

struct JsonBody {
  std::string text;
};
using CallBody = std::variant<std::monostate, JsonBody, MultipartForm>;

struct ServiceCall {
  Method method;
  std::string_view server_url;
  ServicePath path;
  const std::string* api_key;  // null: no Authorization header
  CallBody body = {};
  CodeTable codes = {};
  DefaultError fallback;
};

// What becomes of a 2xx reply's body.
struct ReplyUnread {};    // not waited for: the call answers at the reply's head
struct ReplyInMemory {};  // read whole, within kJsonReplyLimit
struct ReplyToFile {      // written to an open file, within kMediaReplyLimit
  int fd;
};
using ReplyBody = std::variant<ReplyUnread, ReplyInMemory, ReplyToFile>;

// The call's request, for a caller that sends it and reads the outcome itself (a retry loop).
Request call_request(ServiceCall call, const ReplyBody& reply);

// Sends the call on `client`: the 2xx reply, or the call's AppError.
Result<Response> send_call(HttpClient& client, ServiceCall call, ReplyBody reply);
// The same on a client of its own, dropped once the reply is in.
Result<Response> send_call(ServiceCall call, ReplyBody reply);

// A call on a client of its own whose 2xx reply is a success by its status alone.
Status call_without_reply(ServiceCall call);

// The detail of a reply body that could not be written to its file, from the system's error
// number.
using FileWriteDetail = std::function<std::string(int error_number)>;

// A call on a client of its own whose 2xx reply body goes to `fd`; a body that breaks off
// gives the default error with the client's text, one that cannot be written to the file the
// default error with the detail of `write_failure`.
Status call_into_file(ServiceCall call, int fd, const FileWriteDetail& write_failure);

// A call on a client of its own whose 2xx reply is decoded by `reader` (see read_json_reply).
template <typename Reader>
auto call_for_record(ServiceCall call, Reader&& reader)
    -> Result<typename std::invoke_result_t<Reader, std::string_view>::value_type> {
  const DefaultError fallback = call.fallback;
  const Result<Response> response = send_call(std::move(call), ReplyInMemory{});
  if (!response) return fail(response.error());
  return read_json_reply(*response, std::forward<Reader>(reader), fallback);
}

}  // namespace quillmere::http
