/*
 * Pins the wording used to describe JSON values in failure texts. format_shortest_float prints the
 * shortest digits that identify the double and keeps ".0" on whole values. In these rows it writes
 * plain digits from 1e-5 up to 1e15 and exponent form at 1e16 and above or at 1e-7 and below.
 * describe_json_value names each value's kind as the reader's messages do, quoting scalars and
 * naming containers only.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json/value_description.hpp"

namespace quillmere {
namespace {

TEST(ValueDescription, FloatsUseShortestDigits) {
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"},     {100.0, "100.0"}, {12.0, "12.0"},   {-0.0, "-0.0"},       {0.1, "0.1"},
      {1e15, "1000000000000000.0"},       {1e16, "1e16"},   {1e21, "1e21"},       {1.8446744073709552e19, "1.8446744073709552e19"},
      {0.0001, "0.0001"}, {1e-5, "0.00001"}, {1e-7, "1e-7"}, {1.5e-7, "1.5e-7"},    {123456.789, "123456.789"},
      {-2.5, "-2.5"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_shortest_float(value), text) << text;
}

TEST(ValueDescription, ParsedValuesAreDescribedLikeTheReader) {
  const std::pair<const char*, const char*> cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"-0", "floating point `-0.0`"},
      {"1.5", "floating point `1.5`"},
      {"1e3", "floating point `1000.0`"},
      {R"("abc")", "string \"abc\""},
      {R"("q\"b\\n\n\t\r\u0000\u0001\u007f'é")", "string \"q\\\"b\\\\n\\n\\t\\r\\0\\u{1}\\u{7f}'é\""},
      {R"("\u00a0\u200b")", "string \"\\u{a0}\\u{200b}\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& [json, text] : cases) EXPECT_EQ(describe_json_value(nlohmann::json::parse(json)), text) << json;
}

}  // namespace
}  // namespace quillmere
