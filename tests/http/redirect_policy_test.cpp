/*
 * Tests decide_redirect, which turns one redirect hop into a final reply, a redirect to follow or
 * a client error. hop fills in a fixed current URL and origin, so each case varies only method,
 * status, Location and hops taken so far.
 */
#include "http/redirect_policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillmere::http {
namespace {

// The current URL carries a user and password, which the limit error below must leave out.
constexpr std::string_view kHere = "https://u:p@api.example/v1/a";
// The origin spells the default port, so a Location with or without :443 counts as the same
// origin.
constexpr std::string_view kOrigin = "https://api.example:443";

RedirectHop hop(Method method, int status, std::string_view location, long redirects = 0) {
  return {kHere, kOrigin, method, status, location, redirects};
}

TEST(RedirectPolicyTest, AnswersRepliesThatAreNotFollowedRedirects) {
  // 300, 304 and 305 sit in the redirect range but are not followed; the reply itself is the
  // answer.
  for (const int status : {200, 204, 300, 304, 305, 400, 500}) {
    EXPECT_TRUE(std::holds_alternative<FinalReply>(decide_redirect(hop(Method::Get, status, "https://api.example/b"))))
        << status;
  }
  // A redirect status with nowhere to go is the answer too.
  EXPECT_TRUE(std::holds_alternative<FinalReply>(decide_redirect(hop(Method::Post, 302, ""))));
}

TEST(RedirectPolicyTest, ChangesMethodAndBodyByStatus) {
  struct Case {
    Method method;
    int status;
    Method next;
    bool drop_body;
  };
  // 303 turns any method but GET into a body-less GET, 301 and 302 do that only for POST, and 307
  // and 308 keep method and body.
  const Case cases[] = {
      {Method::Put, 303, Method::Get, true},      {Method::Delete, 303, Method::Get, true},
      {Method::Post, 303, Method::Get, true},     {Method::Get, 303, Method::Get, false},
      {Method::Post, 301, Method::Get, true},     {Method::Post, 302, Method::Get, true},
      {Method::Put, 301, Method::Put, false},     {Method::Delete, 302, Method::Delete, false},
      {Method::Post, 307, Method::Post, false},   {Method::Put, 308, Method::Put, false},
  };
  for (const Case& c : cases) {
    const RedirectDecision decision = decide_redirect(hop(c.method, c.status, "https://api.example/b"));
    const auto* follow = std::get_if<FollowRedirect>(&decision);
    ASSERT_NE(follow, nullptr) << c.status;
    EXPECT_EQ(follow->method, c.next) << c.status;
    EXPECT_EQ(follow->drop_body, c.drop_body) << c.status;
    EXPECT_EQ(follow->next.request, "https://api.example/b");
  }
}

TEST(RedirectPolicyTest, DropsAuthorizationOnlyWhenTheOriginChanges) {
  struct Case {
    const char* location;
    bool drop_authorization;
  };
  // Host case and an explicit default port do not change the origin; a different scheme, port or
  // host drops Authorization.
  const Case cases[] = {
      {"https://api.example/other?q", false},
      {"https://API.example:443/x", false},
      {"https://api.example:8443/x", true},
      {"http://api.example/x", true},
      {"https://cdn.example/x", true},
  };
  for (const Case& c : cases) {
    const RedirectDecision decision = decide_redirect(hop(Method::Get, 302, c.location));
    const auto* follow = std::get_if<FollowRedirect>(&decision);
    ASSERT_NE(follow, nullptr) << c.location;
    EXPECT_EQ(follow->drop_authorization, c.drop_authorization) << c.location;
  }
}

TEST(RedirectPolicyTest, EndsTheChainPastTheLimitOrAtAnUnusableLocation) {
  // The count is hops already taken: one below kMaxRedirects still follows, at the limit the chain
  // ends with a Redirect error naming the current URL without its credentials.
  EXPECT_TRUE(std::holds_alternative<FollowRedirect>(
      decide_redirect(hop(Method::Get, 302, "https://api.example/b", kMaxRedirects - 1))));
  EXPECT_EQ(std::get<ClientError>(decide_redirect(hop(Method::Get, 302, "https://api.example/b", kMaxRedirects))),
            ClientError(ErrorKind::Redirect, "https://api.example/v1/a"));
  // A non-HTTP Location is a Builder error, and the URL it reports also loses its user and
  // password.
  EXPECT_EQ(std::get<ClientError>(decide_redirect(hop(Method::Get, 301, "ftp://user:pw@files.example/x"))),
            ClientError(ErrorKind::Builder, "ftp://files.example/x"));
}

}  // namespace
}  // namespace quillmere::http
