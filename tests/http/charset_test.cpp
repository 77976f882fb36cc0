/*
 * Tests charset_parameter, which takes the charset out of a Content-Type, and decode_body_text,
 * which turns reply bytes into UTF-8 by that charset. Each case pairs input bytes and an optional
 * Content-Type with the expected text.
 */
#include "http/charset.hpp"

#include <gtest/gtest.h>

namespace quillmere::http {
namespace {

TEST(CharsetTest, FindsTheCharsetParameter) {
  EXPECT_EQ(charset_parameter("text/plain; charset=UTF-16"), "UTF-16");
  // The parameter name matches whatever its case, and quotes are stripped, even after another
  // parameter.
  EXPECT_EQ(charset_parameter("text/html;format=x; Charset=\"latin1\""), "latin1");
  EXPECT_EQ(charset_parameter("application/json"), std::nullopt);
}

TEST(CharsetTest, DecodesByTheNamedCharset) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::optional<std::string> content_type;
    std::string text;
  };
  // With no charset the bytes are read as UTF-8, with EF BF BD (U+FFFD) for a bad byte and a
  // leading BOM dropped. A BOM overrides the named charset, as FF FE does over utf-8. An unknown
  // charset falls back to UTF-8, and a lone surrogate becomes U+FFFD.
  const Case cases[] = {
      {"caf\xC3\xA9", std::nullopt, "café"},
      {"a\xFF"
       "b",
       "application/json",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xEF\xBB\xBFok", "text/plain", "ok"},
      {"caf\xE9 \x80", "text/plain; charset=ISO-8859-1", "café €"},
      {"\x81", "text/plain; charset=windows-1252", "\xC2\x81"},
      {"caf\xE9", "text/plain; charset=no-such-charset", "caf\xEF\xBF\xBD"},
      {"h\0i\0"s, "text/plain; charset=utf-16", "hi"},
      {"\0h\0i"s, "text/plain; charset=UTF-16BE", "hi"},
      {"\xFF\xFEh\0"s, "text/plain; charset=utf-8", "h"},
      {"\x3D\xD8\x00\xDE"s, "text/plain; charset=utf-16le", "\xF0\x9F\x98\x80"},
      {"\x00\xD8h\0"s, "text/plain; charset=utf-16le", "\xEF\xBF\xBDh"},
      {"\xB1", "text/plain; charset=iso-8859-2", "ą"},
      {"\x82\xA0", "text/plain; charset=shift_jis", "あ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_body_text(c.bytes, c.content_type), c.text) << c.bytes;
  }
}

}  // namespace
}  // namespace quillmere::http
