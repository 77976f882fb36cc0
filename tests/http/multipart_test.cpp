/*
 * Tests the multipart form writer, file-name escaping and random boundaries; parts are added by
 * chained file_part calls and finish consumes the form to give the body.
 */
#include "http/multipart.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillmere::http {
namespace {

TEST(MultipartTest, WritesPartsWithOnlyAContentDisposition) {
  MultipartForm form("B");
  // An empty part body still yields its own part, so the CRLF that ends it directly follows the
  // blank header line.
  form.file_part("photos", "a b é.jpg", "JPEG").file_part("thumbnails", "a b é.jpg", "");
  EXPECT_EQ(form.content_type(), "multipart/form-data; boundary=B");
  EXPECT_EQ(std::move(form).finish(),
            "--B\r\nContent-Disposition: form-data; name=\"photos\"; filename=\"a b é.jpg\"\r\n\r\nJPEG\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"thumbnails\"; filename=\"a b é.jpg\"\r\n\r\n\r\n"
            "--B--\r\n");
}

TEST(MultipartTest, EscapesFileNamesSoNoHeaderLineBreaks) {
  EXPECT_EQ(escape_file_name(R"(a"b\c)"), R"(a\"b\\c)");
  // CR and LF become percent escapes, while a literal percent sign is left as it is.
  EXPECT_EQ(escape_file_name("x\r\ny.png"), "x%0D%0Ay.png");
  EXPECT_EQ(escape_file_name("100%.png"), "100%.png");
}

TEST(MultipartTest, BoundaryIsFourRandomHexWords) {
  const MultipartForm first;
  const MultipartForm second;
  const std::string& b = first.boundary();
  // Four 16-digit hex words joined by three hyphens give 4*16+3 = 67 characters, with hyphens at
  // 16, 33 and 50.
  ASSERT_EQ(b.size(), 67U);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const bool hyphen = i % 17 == 16;
    EXPECT_TRUE(hyphen ? b[i] == '-' : std::string_view("0123456789abcdef").contains(b[i])) << b;
  }
  EXPECT_NE(first.boundary(), second.boundary());
}

}  // namespace
}  // namespace quillmere::http
