#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/records/error_body.hpp"

namespace quillmere {
namespace {

// nullopt: unreadable; "<none>": read without a code.
std::optional<std::string> read(const std::string& text) {
  auto body = parse_error_body(text);
  if (!body) return std::nullopt;
  return body->code.value_or("<none>");
}

TEST(ErrorBody, ReadsTheCodeStrictly) {
  // Surrounding whitespace and unknown keys are accepted. A numeric code, a repeated code key,
  // text after the value, an empty or two-element array, a bare string, a bare null and an empty
  // body all fail.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"({"code":"appUpdateRequired"})", "appUpdateRequired"},
      {R"(["appUpdateRequired"])", "appUpdateRequired"},
      {R"({"error":1,"code":"appUpdateRequired"})", "appUpdateRequired"},
      {" {\"code\":\"x\"} \r\n\t", "x"},
      {R"({"code":null})", "<none>"},
      {R"({"message":"nope"})", "<none>"},
      {R"([null])", "<none>"},
      {R"({"code":5})", std::nullopt},
      {R"({"code":"a","code":"b"})", std::nullopt},
      {R"({"code":"a"} x)", std::nullopt},
      {R"([])", std::nullopt},
      {R"(["a","b"])", std::nullopt},
      {R"("appUpdateRequired")", std::nullopt},
      {"null", std::nullopt},
      {"<html>oops</html>", std::nullopt},
      {"", std::nullopt},
  };
  // The body is streamed into the failure output so a failing row can be identified.
  for (const auto& [text, expected] : cases) EXPECT_EQ(read(text), expected) << text;
}

}  // namespace
}  // namespace quillmere
