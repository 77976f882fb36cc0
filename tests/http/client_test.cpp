/*
 * Tests HttpClient against two kinds of peer: FakeService, which records every request and replies
 * as scripted per method and path, and RawPeer, which writes hand-made bytes no proper server
 * sends. Each ClientTest gets a new fake service and a client from build_http_client, and
 * only_request reads back the single recorded request. The tests cover the headers every request
 * carries, body framing, connection reuse, redirect rules, error texts, body and head ceilings,
 * bodies left unread or sent to a file, time-outs, and proxy settings from the environment.
 */
#include "http/client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/version.hpp"
#include "fake_service/fake_service.hpp"
#include "fake_service/raw_peer.hpp"

namespace quillmere::http {
namespace {

using quillmere::testing::FakeService;
using quillmere::testing::RawPeer;
using quillmere::testing::RecordedRequest;
using quillmere::testing::ScriptedReply;
using namespace std::chrono_literals;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // Saves any old value before changing it; a null value unsets the variable for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Puts the saved value back, or unsets the variable if it had none.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Keeps the caller's pointer, so the name must outlive the object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

class ClientTest : public ::testing::Test {
 protected:
  RecordedRequest only_request() const {
    const auto requests = service.requests();
    EXPECT_EQ(requests.size(), 1U);
    // Gives an empty request when none arrived, so the test goes on past the failed count check.
    return requests.empty() ? RecordedRequest{} : requests.front();
  }

  FakeService service;
  HttpClient client = build_http_client();
};

TEST_F(ClientTest, EveryRequestCarriesTheUserAgentAndOneVersionHeader) {
  Request request(Method::Get, service.url() + "/me");
  request.bearer_auth("test-key");
  const auto response = client.send(request);
  ASSERT_TRUE(response.has_value()) << response.error().text();
  EXPECT_EQ(response->status(), 200);

  const RecordedRequest sent = only_request();
  // header_values also proves the header was sent exactly once.
  EXPECT_EQ(sent.header_values("User-Agent"), std::vector<std::string>{std::string(version::kUserAgent)});
  EXPECT_EQ(sent.header_values("X-Quillmere-App-Version"), std::vector<std::string>{"1.3.0"});
  EXPECT_EQ(sent.header_values("Authorization"), std::vector<std::string>{"Bearer test-key"});
  EXPECT_EQ(sent.header("Accept"), "*/*");
  // The client asks for no content encoding.
  EXPECT_FALSE(sent.header("Accept-Encoding").has_value());
  EXPECT_EQ(version::kUserAgent, "quillmere/1.3.0 (linux; x86_64; 4880903)");
}

TEST_F(ClientTest, BodiesGoOutWithTheirLengthAndWithoutExpect) {
  const std::string big(2 * 1024 * 1024, 'x');
  Request put(Method::Put, service.url() + "/anything");
  // A 2 MiB raw body must arrive whole, with no Expect header and, since none was set, no
  // Content-Type.
  put.body(big);
  Request json(Method::Put, service.url() + "/anything");
  json.json_body(R"({"language":"fr"})");
  Request empty(Method::Put, service.url() + "/anything");
  for (const Request* request : {&put, &json, &empty}) ASSERT_TRUE(client.send(*request).has_value());

  const auto sent = service.requests();
  ASSERT_EQ(sent.size(), 3U);
  EXPECT_EQ(sent[0].body.size(), big.size());
  EXPECT_FALSE(sent[0].header("Expect").has_value());
  EXPECT_FALSE(sent[0].header("Content-Type").has_value());
  EXPECT_EQ(sent[1].body, R"({"language":"fr"})");
  EXPECT_EQ(sent[1].header("Content-Type"), "application/json");
  // 17 is the byte length of {"language":"fr"}.
  EXPECT_EQ(sent[1].header("Content-Length"), "17");
  // Even with no body, the request declares a zero length.
  EXPECT_EQ(sent[2].header("Content-Length"), "0");
  EXPECT_FALSE(sent[2].header("Content-Type").has_value());
}

TEST_F(ClientTest, ReusesItsConnectionButNeverAnotherClients) {
  const Request request(Method::Get, service.url() + "/languages");
  ASSERT_TRUE(client.send(request).has_value());
  ASSERT_TRUE(client.send(request).has_value());
  HttpClient other = build_http_client();
  ASSERT_TRUE(other.send(request).has_value());
  const auto sent = service.requests();
  ASSERT_EQ(sent.size(), 3U);
  // The same client port means the connection was kept; the second client opens its own.
  EXPECT_EQ(sent[0].remote_port, sent[1].remote_port);
  EXPECT_NE(sent[0].remote_port, sent[2].remote_port);
}

TEST_F(ClientTest, ABodyWhoseReplyWasLostIsNotSentAgainBehindTheCallersBack) {
  // The first POST succeeds, and the second one, sent on the kept connection, meets a dropped
  // connection.
  service.script("POST", "/upload", {ScriptedReply::json(200, "{}"), ScriptedReply::drop_connection()});
  Request upload(Method::Post, service.url() + "/upload");
  upload.body("photo bytes");
  ASSERT_TRUE(client.send(upload).has_value());
  const auto lost = client.send(upload);  // on the reused connection
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(lost.error().text(), "error sending request for url (" + service.url() + "/upload)");
  // Only two requests were recorded, so the lost POST was not sent again on a new connection.
  EXPECT_EQ(service.request_count(), 2U);

  // A 307 is different: the client sends the body again to /upload, and that send is one the
  // caller asked for.
  service.script_always("POST", "/moved", ScriptedReply::redirect(307, "/upload"));
  Request moved(Method::Post, service.url() + "/moved");
  moved.body("photo bytes");
  const auto followed = client.send(moved);
  ASSERT_TRUE(followed.has_value()) << followed.error().text();
  const auto sent = service.requests();
  ASSERT_EQ(sent.size(), 4U);
  EXPECT_EQ(sent[3].method, "POST");
  EXPECT_EQ(sent[3].body, "photo bytes");
}

TEST_F(ClientTest, TransportFailuresHaveTheClientTexts) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(quillmere::testing::unused_loopback_port());
  service.script_always("GET", "/loop", ScriptedReply::redirect(302, "/loop"));
  service.script_always("GET", "/ping", ScriptedReply::redirect(302, "/pong"));
  service.script_always("GET", "/pong", ScriptedReply::redirect(302, "/ping"));
  service.script_always("GET", "/to-ftp", ScriptedReply::redirect(302, "ftp://127.0.0.1/file"));
  service.script_always("GET", "/dropped", ScriptedReply::drop_connection());
  service.script_always("GET", "/to-closed", ScriptedReply::redirect(307, refused + "/me"));
  struct Case {
    std::string url;
    std::string text;
  };
  // User and password are dropped from the error text. Relative, non-http and unparseable URLs
  // fail as builder errors, and a failing redirect is reported by its target's URL, as with ftp
  // and the closed port.
  const Case cases[] = {
      {refused + "/me", "error sending request for url (" + refused + "/me)"},
      {"http://user:secret@" + refused.substr(7) + "/me", "error sending request for url (" + refused + "/me)"},
      {"/me", "builder error"},
      {"ftp://127.0.0.1/me", "builder error"},
      {"not a url", "builder error"},
      {service.url() + "/loop", "error following redirect for url (" + service.url() + "/loop)"},
      // The eleventh request (to /ping) is the one whose redirect is not followed.
      {service.url() + "/ping", "error following redirect for url (" + service.url() + "/ping)"},
      {service.url() + "/to-ftp", "builder error for url (ftp://127.0.0.1/file)"},
      {service.url() + "/dropped", "error sending request for url (" + service.url() + "/dropped)"},
      {service.url() + "/to-closed", "error sending request for url (" + refused + "/me)"},
  };
  for (const Case& c : cases) {
    const auto response = client.send(Request(Method::Get, c.url));
    ASSERT_FALSE(response.has_value()) << c.url;
    EXPECT_EQ(response.error().text(), c.text) << c.url;
  }
  const auto sent = service.requests();
  // /loop was asked 11 times, once plus ten followed redirects, before the client gave up.
  EXPECT_EQ(std::ranges::count(sent, std::string("/loop"), &RecordedRequest::path), 11);
}

TEST_F(ClientTest, RefusesControlCharactersInHeaderValuesBeforeSending) {
  // CR LF, a lone LF, DEL, a tab and a NUL must each be refused; the last is built with an
  // explicit length of 3 so the NUL stays in.
  const std::string keys[] = {"key\r\nX-Injected: 1", "key\n", "key\x7f", "key\t", std::string("a\0b", 3)};
  for (const std::string& key : keys) {
    Request request(Method::Get, service.url() + "/me");
    request.bearer_auth(key);
    const auto response = client.send(request);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().text(), "builder error");
  }
  // Nothing reached the service, so the check comes before connecting.
  EXPECT_EQ(service.request_count(), 0U);
}

TEST_F(ClientTest, BearerTokenStaysWithItsHostOnRedirect) {
  FakeService elsewhere;
  // elsewhere is a second fake service on its own port, so this redirect leaves the first origin.
  service.script_always("GET", "/away", ScriptedReply::redirect(302, elsewhere.url() + "/me"));
  service.script_always("GET", "/here", ScriptedReply::redirect(302, "/me"));
  for (const char* path : {"/away", "/here"}) {
    Request request(Method::Get, service.url() + path);
    request.bearer_auth("test-key");
    ASSERT_TRUE(client.send(request).has_value()) << path;
  }
  const auto away = elsewhere.requests();
  ASSERT_EQ(away.size(), 1U);
  // The token is dropped on leaving the origin, but the version header is still sent once.
  EXPECT_FALSE(away[0].header("Authorization").has_value());
  EXPECT_EQ(away[0].header_values("X-Quillmere-App-Version").size(), 1U);
  const auto here = service.requests();
  // Three requests: /away, /here, and /here's redirect to /me, which keeps the token.
  ASSERT_EQ(here.size(), 3U);
  EXPECT_EQ(here[2].path, "/me");
  EXPECT_EQ(here[2].header("Authorization"), "Bearer test-key");
}

TEST_F(ClientTest, RedirectsKeepOrDropMethodAndBodyByStatus) {
  struct Case {
    Method method;
    int status;
    std::string next_method;
    bool keeps_body;
  };
  // 303 turns PUT and DELETE into GET. 301 and 302 turn POST into GET, 302 keeps PUT with its
  // body, and 301 keeps DELETE. 307 and 308 keep both method and body.
  const Case cases[] = {
      {Method::Put, 303, "GET", false},    {Method::Delete, 303, "GET", false}, {Method::Post, 302, "GET", false},
      {Method::Post, 301, "GET", false},   {Method::Put, 302, "PUT", true},     {Method::Delete, 301, "DELETE", false},
      {Method::Put, 308, "PUT", true},     {Method::Post, 307, "POST", true},
  };
  for (const Case& c : cases) {
    service.clear_requests();
    service.script("*", "/from", {ScriptedReply::redirect(c.status, "/to")});
    Request request(c.method, service.url() + "/from");
    // DELETE gets no body, so its keeps_body is false whatever the redirect does.
    if (c.method != Method::Delete) request.json_body(R"({"language":"fr"})");
    ASSERT_TRUE(client.send(request).has_value()) << c.status;
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 2U) << c.status;
    EXPECT_EQ(sent[1].path, "/to");
    EXPECT_EQ(sent[1].method, c.next_method) << c.status;
    EXPECT_EQ(sent[1].body, c.keeps_body ? sent[0].body : "") << c.status;
    // Content-Type travels with the body: dropped when the body is, kept when it is.
    EXPECT_EQ(sent[1].header("Content-Type").has_value(), c.keeps_body) << c.status;
  }

  service.clear_requests();
  // A 300 is not followed; it is answered as the reply after a single request.
  service.script("GET", "/choices", {ScriptedReply::redirect(300, "/to")});
  const auto choices = client.send(Request(Method::Get, service.url() + "/choices"));
  ASSERT_TRUE(choices.has_value());
  EXPECT_EQ(choices->status(), 300);
  EXPECT_EQ(service.request_count(), 1U);
}

TEST_F(ClientTest, ARedirectIsFollowedWithoutReadingItsBody) {
  // The connection closes inside the promised body; the Location is relative.
  service.script("GET", "/a/cut",
                 {ScriptedReply::raw("HTTP/1.1 302 Found\r\nLocation: ../languages\r\nContent-Length: 100\r\n\r\n<a")});
  const auto cut = client.send(Request(Method::Get, service.url() + "/a/cut"));
  ASSERT_TRUE(cut.has_value()) << cut.error().text();
  EXPECT_EQ(cut->status(), 200);
  // ../languages resolved against /a/cut gives /languages, and the cut body was never read.
  EXPECT_EQ(cut->url(), service.url() + "/languages");

  // The body never comes: the peer holds still for 10 s unless the client hangs up first.
  service.script("POST", "/upload", {ScriptedReply::json(201, "{}")});
  RawPeer stalled("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + service.url() +
                      "/upload\r\nContent-Length: 100\r\n\r\n",
                  10s);
  Request post(Method::Post, stalled.url() + "/photos");
  post.body("photo bytes");
  const auto moved = client.send(post);
  ASSERT_TRUE(moved.has_value()) << moved.error().text();
  EXPECT_EQ(moved->status(), 201);
  // The body reached the redirect's target, which answered 201.
  EXPECT_EQ(service.requests().back().body, "photo bytes");
  stalled.join();
  // The client closed the stalled connection instead of waiting out its 10 s.
  EXPECT_TRUE(stalled.hung_up_by_client());
}

TEST_F(ClientTest, WholeRequestTimeOutEndsAReplyThatNeverComes) {
  HttpClient impatient = build_http_client(ClientOptions{15s, 200ms});
  // A 200 ms whole-request limit against a reply held back for 30 s.
  service.script_always("GET", "/slow", ScriptedReply::json(200, "{}").after(30s));
  const auto response = impatient.send(Request(Method::Get, service.url() + "/slow"));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().text(), "error sending request for url (" + service.url() + "/slow)");

  // The limit covers the whole redirect chain, not each of its requests.
  HttpClient chained = build_http_client(ClientOptions{15s, 1000ms});
  // Each hop takes 600 ms, under the 1000 ms limit alone but 1200 ms together, so the chain runs
  // out of time.
  service.script_always("GET", "/hop1", ScriptedReply::redirect(302, "/hop2").after(600ms));
  service.script_always("GET", "/hop2", ScriptedReply::redirect(302, "/languages").after(600ms));
  const auto hops = chained.send(Request(Method::Get, service.url() + "/hop1"));
  ASSERT_FALSE(hops.has_value());
  // Only the prefix is checked, because which hop's URL is named depends on where the time ran
  // out.
  EXPECT_TRUE(hops.error().text().starts_with("error sending request for url (" + service.url() + "/hop"))
      << hops.error().text();
}

TEST_F(ClientTest, ABodyCutShortIsABodyError) {
  service.script_always("GET", "/cut", ScriptedReply::truncated(200, std::string(1000, 'a')));
  const auto response = client.send(Request(Method::Get, service.url() + "/cut"));
  // The head arrived whole, so send succeeds and the cut shows only when the body is read.
  ASSERT_TRUE(response.has_value()) << response.error().text();
  EXPECT_EQ(response->status(), 200);
  ASSERT_FALSE(response->bytes().has_value());
  EXPECT_EQ(response->bytes().error().text(), "request or response body error for url (" + service.url() + "/cut)");
}

TEST_F(ClientTest, AHeadCutOffByAClosedConnectionIsASendError) {
  // Cut inside a header name, after the status line, after a header line and inside the reason
  // phrase. None has the head's blank line, so each is a send error, not a reply.
  const std::string heads[] = {"HTTP/1.1 200 OK\r\nContent-Le", "HTTP/1.1 200 OK\r\n", "HTTP/1.1 204 No Content\r\nX: y\r\n",
                               "HTTP/1.1 200 O"};
  for (const std::string& head : heads) {
    service.script("GET", "/cut", {ScriptedReply::raw(head)});
    const auto response = client.send(Request(Method::Get, service.url() + "/cut"));
    ASSERT_FALSE(response.has_value()) << head;
    EXPECT_EQ(response.error().text(), "error sending request for url (" + service.url() + "/cut)") << head;
  }
  // The same bytes with the head's blank line are a reply.
  service.script("GET", "/whole", {ScriptedReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")});
  const auto whole = client.send(Request(Method::Get, service.url() + "/whole"));
  ASSERT_TRUE(whole.has_value()) << whole.error().text();
  EXPECT_EQ(whole->bytes().value_or("?"), "{}");
}

TEST_F(ClientTest, ReplyBodiesStopAtTheirCeiling) {
  const std::string too_large = "request or response body error: reply body too large for url (" + service.url();
  service.script_always("GET", "/huge", ScriptedReply::endless(200, std::uint64_t{6} << 30));
  service.script_always("GET", "/endless", ScriptedReply::endless(200));
  // The reply itself succeeds; the ceiling shows as a body error when the body is read.
  for (const std::string path : {"/huge", "/endless"}) {
    const auto response = client.send(Request(Method::Get, service.url() + path));
    ASSERT_TRUE(response.has_value()) << response.error().text();
    EXPECT_EQ(response->status(), 200);
    ASSERT_FALSE(response->bytes().has_value()) << path;
    EXPECT_EQ(response->bytes().error().text(), too_large + path + ")");
  }

  // A request's own ceiling holds to the byte.
  service.script_always("GET", "/kilo", ScriptedReply::text(200, std::string(1000, 'k')));
  Request exact(Method::Get, service.url() + "/kilo");
  // A limit of exactly 1000 takes the 1000-byte body and 999 refuses it, so the limit counts
  // inclusively.
  EXPECT_EQ(client.send(exact.reply_limit(1000))->bytes().value_or("").size(), 1000U);
  Request smaller(Method::Get, service.url() + "/kilo");
  EXPECT_FALSE(client.send(smaller.reply_limit(999))->bytes().has_value());

  // Without a ceiling, the whole-request limit still ends a body that never stops.
  HttpClient impatient = build_http_client(ClientOptions{15s, 1000ms});
  // /dev/null takes any amount, so only the 1000 ms whole-request limit can end the endless body.
  std::FILE* sink = std::fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  Request unbounded(Method::Get, service.url() + "/endless");
  // SIZE_MAX lifts the ceiling, and the body goes to the file.
  unbounded.reply_limit(SIZE_MAX).reply_to_file(fileno(sink));
  const auto started = std::chrono::steady_clock::now();
  const auto drained = impatient.send(unbounded);
  const auto took = std::chrono::steady_clock::now() - started;
  std::fclose(sink);
  ASSERT_TRUE(drained.has_value()) << drained.error().text();
  ASSERT_FALSE(drained->bytes().has_value());
  // The time-out shows as a plain body error, without the too-large wording.
  EXPECT_EQ(drained->bytes().error().text(), "request or response body error for url (" + service.url() + "/endless)");
  EXPECT_LT(took, 10s);

  // Of an error reply only the start is kept, and it is still a reply.
  service.script_always("GET", "/failing", ScriptedReply::endless(500));
  const auto failing = client.send(Request(Method::Get, service.url() + "/failing"));
  ASSERT_TRUE(failing.has_value()) << failing.error().text();
  EXPECT_EQ(failing->status(), 500);
  // The kept start is exactly kErrorBodyKept bytes, and the status 500 is still answered.
  EXPECT_EQ(failing->bytes().value_or("").size(), kErrorBodyKept);
}

TEST_F(ClientTest, HeadsAndTrailersStopAtTheirCeiling) {
  // One two-byte chunk and the zero chunk, then trailers, with the final blank line left for each
  // case to add or withhold.
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n";
  const std::string field = "X-Trailer: " + std::string(100, 't') + "\r\n";
  // 64 << 20 offers 64 MiB of trailer lines.
  const std::uint64_t endless = std::uint64_t{64} << 20;

  // Trailers that never end: refused as a broken reply once past the ceiling.
  RawPeer trailers({.head = chunked, .repeated = field, .repeat_limit = endless});
  const auto flooded = client.send(Request(Method::Get, trailers.url() + "/t"));
  ASSERT_TRUE(flooded.has_value()) << flooded.error().text();
  EXPECT_EQ(flooded->status(), 200);
  ASSERT_FALSE(flooded->bytes().has_value());
  EXPECT_EQ(flooded->bytes().error().text(),
            "request or response body error: reply head and trailers too large for url (" + trailers.url() + "/t)");
  trailers.join();
  // The peer wrote under 16 MiB (a quarter of what it offered), so the client stopped reading
  // rather than draining the flood.
  EXPECT_LT(trailers.repeated_bytes(), endless / 4);  // it stopped reading

  // A head that never ends is no reply at all.
  RawPeer fields({.head = "HTTP/1.1 200 OK\r\n", .repeated = field, .repeat_limit = endless});
  const auto endless_head = client.send(Request(Method::Get, fields.url() + "/h"));
  ASSERT_FALSE(endless_head.has_value());
  // The head never ends, so there is no status and the error comes from send itself.
  EXPECT_EQ(endless_head.error().text(), "error sending request for url (" + fields.url() + "/h)");
  fields.join();
  EXPECT_LT(fields.repeated_bytes(), endless / 4);

  // A few trailers are read past; the headers are those of the head.
  RawPeer few(chunked + field + field + "\r\n");
  const auto ended = client.send(Request(Method::Get, few.url() + "/f"));
  ASSERT_TRUE(ended.has_value()) << ended.error().text();
  EXPECT_EQ(ended->bytes().value_or("?"), "{}");
  // Only the head's Transfer-Encoding is listed; trailers are not merged into the headers.
  EXPECT_EQ(ended->headers().size(), 1U);
}

TEST_F(ClientTest, ABodyLeftUnreadIsNotWaitedFor) {
  // The peer sends the head and then nothing: only a reply whose body is not wanted answers.
  HttpClient impatient = build_http_client(ClientOptions{15s, 2s});
  const std::string stalled = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"id\"";
  RawPeer unread(stalled);
  Request request(Method::Delete, unread.url() + "/galleries/g1");
  // 200 lies within 200 to 299, so the body is skipped and the reply answers at once with empty
  // bytes.
  const auto answered = impatient.send(request.leave_body_unread(200, 299));
  ASSERT_TRUE(answered.has_value()) << answered.error().text();
  EXPECT_EQ(answered->status(), 200);
  EXPECT_EQ(answered->bytes().value_or("?"), "");

  RawPeer awaited(stalled);
  Request other_range(Method::Delete, awaited.url() + "/galleries/g1");
  // Only 401 is left unread, so the 200 body is read, and the 2 s limit ends it as a body error.
  const auto waited = impatient.send(other_range.leave_body_unread(401, 401));
  ASSERT_TRUE(waited.has_value()) << waited.error().text();
  ASSERT_FALSE(waited->bytes().has_value());
  EXPECT_EQ(waited->bytes().error().text(),
            "request or response body error for url (" + awaited.url() + "/galleries/g1)");
}

TEST_F(ClientTest, ABodyLeftUnreadKeepsTheConnectionOnlyWhenSmall) {
  // The next request shows whether the connection of the first was kept.
  const struct {
    const char* label;
    ScriptedReply reply;
    bool kept;
  } cases[] = {
      {"JSON 201", ScriptedReply::json(201, R"({"id":"p1"})"), true},
      {"204", ScriptedReply::empty(204), true},
      {"401 with a body", ScriptedReply::error_code(401, "unauthorized"), true},
      {"a redirect with a body", ScriptedReply::text(302, "<a href=\"/me\">moved</a>").with_header("Location", "/me"),
       true},
      {"a body over the drained limit", ScriptedReply::text(200, std::string(100'000, 'x')), false},
      {"a chunked body that does not end", ScriptedReply::endless(200), false},
  };
  for (const auto& c : cases) {
    service.clear_scripts();
    service.clear_requests();
    service.script("POST", "/unread", {c.reply});
    // A new client per case, so the only connection it could reuse is this case's.
    HttpClient fresh = build_http_client();
    Request unread(Method::Post, service.url() + "/unread");
    // Ranges add up on one request; 401 covers the error_code case.
    unread.bearer_auth("test-key").leave_body_unread(200, 299).leave_body_unread(401, 401);
    const auto answered = fresh.send(unread);
    ASSERT_TRUE(answered.has_value()) << c.label << ": " << answered.error().text();
    EXPECT_EQ(answered->bytes().value_or("?"), "") << c.label;
    ASSERT_TRUE(fresh.send(Request(Method::Get, service.url() + "/languages")).has_value()) << c.label;
    const auto sent = service.requests();
    ASSERT_GE(sent.size(), 2U) << c.label;
    // The same client port on both requests means the first connection was kept.
    EXPECT_EQ(sent.front().remote_port == sent.back().remote_port, c.kept) << c.label;
  }
}

TEST(ClientFactory, ServiceClientsHaveTheProductTimeOuts) {
  const HttpClient client = build_http_client();
  EXPECT_EQ(client.options().connect_timeout, 15s);
  EXPECT_EQ(client.options().request_timeout, 60s);
}

TEST_F(ClientTest, ASuccessBodyCanGoStraightToAFile) {
  // 300,000 bytes, sent with an image/png type.
  const std::string body(300'000, 'b');
  service.script_always("GET", "/media", ScriptedReply::text(200, body, "image/png"));
  service.script_always("GET", "/gone", ScriptedReply::text(404, "gone"));
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  Request request(Method::Get, service.url() + "/media");
  const auto response = client.send(request.reply_to_file(fileno(file)));
  ASSERT_TRUE(response.has_value()) << response.error().text();
  // Written to the file, the body is empty in memory.
  EXPECT_EQ(response->bytes().value_or("?"), "");
  // One byte of room past the body, so a longer file would read back longer and fail the
  // comparison.
  std::string stored(body.size() + 1, '\0');
  std::rewind(file);
  stored.resize(std::fread(stored.data(), 1, stored.size(), file));
  EXPECT_EQ(stored, body);

  // A write that fails is reported with the system's reason.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  Request nowhere(Method::Get, service.url() + "/media");
  const auto unwritten = client.send(nowhere.reply_to_file(fileno(full)));
  std::fclose(full);
  ASSERT_TRUE(unwritten.has_value()) << unwritten.error().text();
  ASSERT_FALSE(unwritten->bytes().has_value());
  EXPECT_EQ(unwritten->bytes().error().text(), "No space left on device (os error 28)");

  // An error body stays in memory and the file untouched.
  std::rewind(file);
  Request refused(Method::Get, service.url() + "/gone");
  const auto gone = client.send(refused.reply_to_file(fileno(file)));
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->bytes().value_or("?"), "gone");
  std::fclose(file);
}

TEST_F(ClientTest, UpperCaseHttpProxyIsHonoured) {
  // Every other proxy variable, in both cases, is cleared so only HTTP_PROXY can route the
  // request.
  const ScopedEnv lower("http_proxy", nullptr);
  const ScopedEnv upper("HTTP_PROXY", service.url().c_str());
  const ScopedEnv no_lower("no_proxy", nullptr);
  const ScopedEnv no_upper("NO_PROXY", nullptr);
  const ScopedEnv all("ALL_PROXY", nullptr);
  const ScopedEnv all_lower("all_proxy", nullptr);
  // A .invalid host never resolves, so the request can succeed only through the proxy, here the
  // fake service.
  ASSERT_TRUE(client.send(Request(Method::Get, "http://quillmere.invalid/languages")).has_value());
  // Through a proxy, the request target is the absolute URL.
  EXPECT_EQ(only_request().target, "http://quillmere.invalid/languages");
}

}  // namespace
}  // namespace quillmere::http
