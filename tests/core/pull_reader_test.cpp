// The strict reader through the smallest record that reports its failures: gallery creation.
#include <gtest/gtest.h>

#include <string>

#include "core/json/pull_reader.hpp"
#include "core/records/gallery_records.hpp"

namespace quillmere {
namespace {

// One table row: name labels a failing row in the output, body is the reply text, and message is
// the exact expected outcome.
struct FaultCase {
  const char* name;
  std::string body;
  std::string message;
};

// Folds success and failure into one string so both kinds of row can share a table. A decoded
// reply becomes "decoded id=… token=…" and a failure becomes its message, which carries the
// description and the line and column.
std::string decode_failure(const std::string& body) {
  auto parsed = parse_create_gallery_response(body);
  if (parsed) return "decoded id=" + parsed->id + " token=" + parsed->access_token;
  return parsed.error().message();
}

// The column is where the reader stood when it detected the fault. In {"id":5 the six characters
// through the colon plus the 5 give column 7. For {"id":[1]} the type is judged at the bracket,
// with six characters read, so it reports column 6. Missing fields are found at the closing brace,
// column 19 in {"accessToken":"t"}. Duplicates are reported just after the repeated key, before
// its value, so an equal repeated value still fails.
TEST(PullReader, CreateGalleryFailuresCarryDescriptionAndPlace) {
  const FaultCase cases[] = {
      {"missing id", R"({"accessToken":"t"})", "missing field `id` at line 1 column 19"},
      {"id a number", R"({"id":5,"accessToken":"t"})", "invalid type: integer `5`, expected a string at line 1 column 7"},
      {"id negative", R"({"id":-5,"accessToken":"t"})", "invalid type: integer `-5`, expected a string at line 1 column 8"},
      {"id a float", R"({"id":1.5})", "invalid type: floating point `1.5`, expected a string at line 1 column 9"},
      {"id a boolean", R"({"id":true})", "invalid type: boolean `true`, expected a string at line 1 column 10"},
      {"id an array", R"({"id":[1]})", "invalid type: sequence, expected a string at line 1 column 6"},
      {"id an object", R"({"id":{}})", "invalid type: map, expected a string at line 1 column 6"},
      {"null record", "null", "invalid type: null, expected struct CreateGalleryResponse at line 1 column 4"},
      {"string record", R"("abc")", "invalid type: string \"abc\", expected struct CreateGalleryResponse at line 1 column 5"},
      {"short array", R"(["a"])", "invalid length 1, expected struct CreateGalleryResponse with 2 elements at line 1 column 5"},
      {"empty array", "[]", "invalid length 0, expected struct CreateGalleryResponse with 2 elements at line 1 column 2"},
      {"long array", R"(["a","b","c"])", "trailing characters at line 1 column 10"},
      {"array trailing comma", R"(["a","b",])", "trailing comma at line 1 column 10"},
      {"duplicate id", R"({"id":"a","id":"b","accessToken":"c"})", "duplicate field `id` at line 1 column 14"},
      {"duplicate null-free equal", R"({"id":"a","accessToken":"b","id":"a"})", "duplicate field `id` at line 1 column 32"},
      {"empty body", "", "EOF while parsing a value at line 1 column 0"},
      {"whitespace body", " \n ", "EOF while parsing a value at line 2 column 1"},
      {"trailing character", R"({"id":"a","accessToken":"b"}x)", "trailing characters at line 1 column 29"},
      {"second value", R"({"id":"a","accessToken":"b"} {})", "trailing characters at line 1 column 30"},
      {"object trailing comma", R"({"id":"a","accessToken":"b",})", "trailing comma at line 1 column 29"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"second line", "{\"id\":\"a\",\n\"accessToken\":7}", "invalid type: integer `7`, expected a string at line 2 column 15"},
      {"EOF in object", R"({"id":"a")", "EOF while parsing an object at line 1 column 9"},
      {"EOF after newline", "{\"id\":\"a\",\n", "EOF while parsing a value at line 2 column 0"},
      {"EOF in string", R"({"id":"a)", "EOF while parsing a string at line 1 column 8"},
      {"EOF in list", R"(["a")", "EOF while parsing a list at line 1 column 4"},
      {"missing colon", R"({"id" "a"})", "expected `:` at line 1 column 7"},
      {"missing comma", R"({"id":"a" "accessToken":"b"})", "expected `,` or `}` at line 1 column 11"},
      {"array missing comma", R"(["a" "b"])", "expected `,` or `]` at line 1 column 6"},
      {"unquoted key", R"({id:"a"})", "key must be a string at line 1 column 2"},
      {"missing value", R"({"id":})", "expected value at line 1 column 7"},
      {"single quotes", R"({'id':'a'})", "key must be a string at line 1 column 2"},
      {"comment", R"({/*c*/"id":"a"})", "key must be a string at line 1 column 2"},
      {"leading zero", R"({"id":01})", "invalid number at line 1 column 8"},
      {"bare minus", R"({"id":-})", "invalid number at line 1 column 8"},
      {"huge exponent", R"({"id":1e400})", "number out of range at line 1 column 11"},
      {"bad literal", R"({"id":tru})", "expected ident at line 1 column 10"},
      {"invalid escape", R"({"id":"a\x"})", "invalid escape at line 1 column 10"},
      {"short hex escape", R"({"id":"a\u00"})", "invalid escape at line 1 column 13"},
      {"raw control character", "{\"id\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
      {"lone trailing surrogate", R"({"id":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 13"},
      {"surrogate then letter", R"({"id":"\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 19"},
      {"surrogate at end", R"({"id":"\ud800"})", "unexpected end of hex escape at line 1 column 14"},
      {"invalid UTF-8", "{\"id\":\"\xC3\x28\"}", "invalid unicode code point at line 1 column 10"},
      {"bad skipped value", R"({"x":[1,],"id":"a","accessToken":"b"})", "expected value at line 1 column 9"},
      {"bad skipped object", R"({"x":{"a":1,},"id":"a","accessToken":"b"})", "key must be a string at line 1 column 13"},
      {"unclosed skipped value", R"({"x":[1)", "EOF while parsing a list at line 1 column 7"},
  };
  // Each row is labelled by name so a mismatch shows which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(decode_failure(c.body), c.message) << c.name;
  }
}

TEST(PullReader, AcceptsStrictJsonWithSkippedKeysAndEscapes) {
  const FaultCase cases[] = {
      {"object", R"({"id":"g1","accessToken":"t1"})", "decoded id=g1 token=t1"},
      {"array form", R"(["g1","t1"])", "decoded id=g1 token=t1"},
      {"whitespace around", " \t\r\n{ \"id\" : \"g1\" , \"accessToken\" : \"t1\" }\n\r\t ", "decoded id=g1 token=t1"},
      {"nested extra keys",
       R"({"meta":{"a":[1,-2.5e-3,true,false,null,{"b":"c"}],"d":{}},"id":"g1","extra":[],"accessToken":"t1"})",
       "decoded id=g1 token=t1"},
      {"repeated extra key", R"({"x":1,"x":2,"id":"g1","accessToken":"t1"})", "decoded id=g1 token=t1"},
      {"case differs", R"({"ID":"no","id":"g1","accessToken":"t1"})", "decoded id=g1 token=t1"},
      {"out-of-range skipped number", R"({"n":1e400,"id":"g1","accessToken":"t1"})", "decoded id=g1 token=t1"},
      {"skipped lone surrogate", R"({"n":"\ud800","id":"g1","accessToken":"t1"})", "decoded id=g1 token=t1"},
      {"escapes", R"({"id":"a\"\\\/\b\f\n\r\t","accessToken":"\u00e9\ud83d\ude00"})",
       "decoded id=a\"\\/\b\f\n\r\t token=\xC3\xA9\xF0\x9F\x98\x80"},
      {"escaped key", R"({"\u0069d":"g1","accessToken":"t1"})", "decoded id=g1 token=t1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_failure(c.body), c.message) << c.name;
  }
}

// One hundred thousand nested arrays sit under an unknown key. Skipping them must track depth
// without a call per level, and the record after them is still decoded.
TEST(PullReader, SkipsDeeplyNestedValuesWithoutRecursion) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(decode_failure(R"({"deep":)" + deep + R"(,"id":"g1","accessToken":"t1"})"), "decoded id=g1 token=t1");
}

// Drives the pull API by hand in the order a record decoder uses it: begin_object, then next_key
// and read_colon for each entry, a typed read for each value, next_element before each array item,
// and finish at the end. The outer result of next_key and next_element separates a parse error
// from a normal step; the inner value says whether another entry follows.
TEST(PullReader, PullApiReadsValuesInOrder) {
  JsonPullReader reader(R"({"a":[1,"x",null],"b":true})");
  ASSERT_EQ(reader.peek_kind(), JsonKind::Object);
  ASSERT_TRUE(reader.begin_object("map"));
  auto key = reader.next_key();
  ASSERT_TRUE(key && *key);
  EXPECT_EQ(**key, "a");
  ASSERT_TRUE(reader.read_colon());
  ASSERT_TRUE(reader.begin_array("a sequence"));
  ASSERT_TRUE(reader.next_element().value());
  EXPECT_EQ(reader.read_u64().value(), 1U);
  ASSERT_TRUE(reader.next_element().value());
  EXPECT_EQ(reader.read_string().value(), "x");
  ASSERT_TRUE(reader.next_element().value());
  EXPECT_TRUE(reader.read_null().value());
  // next_element gives false at the closing bracket, and end_array then consumes it.
  EXPECT_FALSE(reader.next_element().value());
  ASSERT_TRUE(reader.end_array());
  key = reader.next_key();
  ASSERT_TRUE(key && *key);
  ASSERT_TRUE(reader.read_colon());
  EXPECT_TRUE(reader.read_bool().value());
  // At the closing brace next_key succeeds with an empty optional rather than an error, and
  // end_object must follow.
  key = reader.next_key();
  ASSERT_TRUE(key);
  EXPECT_FALSE(*key);
  ASSERT_TRUE(reader.end_object());
  // finish succeeds only when nothing but whitespace remains after the top-level value.
  EXPECT_TRUE(reader.finish());
}

}  // namespace
}  // namespace quillmere
