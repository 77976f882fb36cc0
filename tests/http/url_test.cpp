/*
 * Tests URL helpers: slash trimming, path-segment encoding and the http(s)-only parser with its
 * request, display and origin forms.
 */
#include "http/url.hpp"

#include <gtest/gtest.h>

namespace quillmere::http {
namespace {

TEST(UrlTest, TrimsEveryTrailingSlashAndNothingElse) {
  // Only '/' is trimmed: a trailing space stays, and a string of slashes becomes empty.
  EXPECT_EQ(trim_trailing_slashes("http://h/api//"), "http://h/api");
  EXPECT_EQ(trim_trailing_slashes("http://h/api "), "http://h/api ");
  EXPECT_EQ(trim_trailing_slashes("///"), "");
}

TEST(UrlTest, EncodesAPathSegmentWhole) {
  // Unreserved characters pass through; anything else is escaped byte by byte, so é gives two
  // escapes.
  EXPECT_EQ(encode_path_segment("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(encode_path_segment("a/b?c#d%e f"), "a%2Fb%3Fc%23d%25e%20f");
  EXPECT_EQ(encode_path_segment("é"), "%C3%A9");
  // A segment is unusable only when empty or exactly . or ..; three dots is an ordinary name.
  EXPECT_FALSE(is_usable_segment(""));
  EXPECT_FALSE(is_usable_segment("."));
  EXPECT_FALSE(is_usable_segment(".."));
  EXPECT_TRUE(is_usable_segment("..."));
}

TEST(UrlTest, ParsesLikeABrowser) {
  struct Case {
    const char* input;
    const char* request;  // nullptr: does not parse
    const char* display;
  };
  // Parsing trims surrounding whitespace, drops a tab, lowercases scheme and host, removes default
  // ports, escapes the path, resolves .. and adds a missing root slash; display differs from
  // request only by leaving out credentials.
  const Case cases[] = {
      {"http://127.0.0.1:8080/me", "http://127.0.0.1:8080/me", "http://127.0.0.1:8080/me"},
      {"  HTTP://Api.Example.COM:80/v1/me\n", "http://api.example.com/v1/me", "http://api.example.com/v1/me"},
      {"https://h:443/a b/é", "https://h/a%20b/%C3%A9", "https://h/a%20b/%C3%A9"},
      {"http://h/x/../me", "http://h/me", "http://h/me"},
      {"http://h", "http://h/", "http://h/"},
      {"http://us\ter:secret@h/me", "http://user:secret@h/me", "http://h/me"},
      {"/me", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"ftp://h/me", nullptr, nullptr},
      {"file:///etc/passwd", nullptr, nullptr},
      {"http://h:99999/", nullptr, nullptr},
      {"http://a b/", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<ParsedUrl> parsed = parse_http_url(c.input);
    if (c.request == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << c.input;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.input;
    EXPECT_EQ(parsed->request, c.request) << c.input;
    EXPECT_EQ(parsed->display, c.display) << c.input;
  }
  // origin spells the port even when it is the default, 80 here, and leaves out credentials.
  EXPECT_EQ(parse_http_url("HTTP://U:P@Api.Example.COM/me")->origin, "http://api.example.com:80");
  EXPECT_EQ(parse_http_url("https://h:8443/")->origin, "https://h:8443");
}

}  // namespace
}  // namespace quillmere::http
