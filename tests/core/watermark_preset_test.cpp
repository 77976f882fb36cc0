/*
 * Tests read_watermark_preset, which turns a parsed JSON value into a WatermarkPreset or an error
 * string. A preset comes as an object or as a six-element array of content, position, opacity,
 * scale, margin and maxDimension. Content is tagged by a kind of text or logo and may itself be an
 * object or an array. Position is a name or a map with a single key. Rows compare against
 * kExpected or exact failure texts, fixing both the accepted forms and the wording of each
 * rejection.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/records/watermark_preset.hpp"

namespace quillmere {
namespace {

// The preset that every accepted form in the first test must produce: text content, auto position,
// the three float fields and a maxDimension of 2048.
const WatermarkPreset kExpected{{WatermarkContent::Kind::Text, "© Studio"}, WatermarkPosition::Auto, 0.5F, 0.2F, 0.03F, 2048};

// The JSON is parsed first, so every table input must be valid JSON and only the preset reading
// can fail.
std::expected<WatermarkPreset, std::string> read(const std::string& json) {
  return read_watermark_preset(nlohmann::json::parse(json));
}

// A preset object whose "content" and "position" are the given JSON texts.
std::string preset_with(const std::string& content, const std::string& position, const std::string& extra = "") {
  // The three floats and maxDimension are fixed. extra is spliced before the closing brace and so
  // must begin with a comma.
  return R"({"content":)" + content + R"(,"position":)" + position +
         R"(,"opacity":0.5,"scale":0.2,"margin":0.03,"maxDimension":2048)" + extra + "}";
}

// Key order inside content does not matter, unknown keys are ignored at both levels, and position
// may be the map {"auto":null} instead of the string.
TEST(WatermarkPreset, ReadsObjectArrayAndExtraKeys) {
  for (const std::string& json : {
           preset_with(R"({"kind":"text","text":"© Studio"})", R"("auto")"),
           preset_with(R"({"text":"© Studio","extra":1,"kind":"text"})", R"({"auto":null})", R"(,"unused":[1,2])"),
           std::string(R"([["text","© Studio"],"auto",0.5,0.2,0.03,2048])"),
       }) {
    auto preset = read(json);
    ASSERT_TRUE(preset) << json << ": " << preset.error();
    EXPECT_EQ(*preset, kExpected) << json;
  }
}

TEST(WatermarkPreset, ContentVariants) {
  // A logo reads its path and ignores a stray text key.
  auto logo = read(preset_with(R"({"kind":"logo","path":"/tmp/logo.png","text":"ignored"})", R"("center")"));
  ASSERT_TRUE(logo) << logo.error();
  EXPECT_EQ(logo->content, (WatermarkContent{WatermarkContent::Kind::Logo, "/tmp/logo.png"}));
  EXPECT_EQ(logo->position, WatermarkPosition::Center);
}

// Values are not range checked: opacity 2, a negative scale and margin 7 are kept, whole numbers
// fill the float fields, and maxDimension spans 0 to the u32 maximum.
TEST(WatermarkPreset, NumbersAreReadWithoutRange) {
  auto preset = read(R"([["text",""],"random",2,-1,7,0])");
  ASSERT_TRUE(preset) << preset.error();
  EXPECT_EQ(preset->opacity, 2.0F);
  EXPECT_EQ(preset->scale, -1.0F);
  EXPECT_EQ(preset->margin, 7.0F);
  EXPECT_EQ(preset->max_dimension, 0U);
  EXPECT_EQ(read(R"([["text",""],"random",0,0,0,4294967295])")->max_dimension, 4294967295U);
}

TEST(WatermarkPreset, FailureTexts) {
  const std::string text = R"({"kind":"text","text":"t"})";
  // A five-element preset array names the six it needs, while a seventh element gives "fewer
  // elements". As content, ["text"] has a kind but no payload, and three elements are one too
  // many. Position names are case sensitive, and a position map needs exactly one key whose value
  // is null. maxDimension must be a non-negative whole integer within u32, so -0, 1.5 and 1e3 fail
  // as floating point.
  const std::pair<std::string, std::string> cases[] = {
      {"null", "invalid type: null, expected struct WatermarkPreset"},
      {R"({"position":"auto","opacity":1,"scale":1,"margin":0})", "missing field `content`"},
      {R"(["text"])", "invalid type: string \"text\", expected internally tagged enum WatermarkContent"},
      {R"([["text","t"],"auto",0.5,0.2,0.03])", "invalid length 5, expected struct WatermarkPreset with 6 elements"},
      {R"([["text","t"],"auto",0.5,0.2,0.03,1,2])", "invalid length 7, expected fewer elements in array"},
      {preset_with(text, R"("Center")"),
       "unknown variant `Center`, expected one of `topLeft`, `topRight`, `bottomLeft`, `bottomRight`, `center`, `auto`, `random`"},
      {preset_with(text, R"({"center":1})"), "invalid type: integer `1`, expected unit"},
      {preset_with(text, R"({})"), "invalid value: map, expected map with a single key"},
      {preset_with(text, R"({"center":null,"auto":null})"), "invalid value: map, expected map with a single key"},
      {preset_with(text, "3"), "invalid type: integer `3`, expected string or map"},
      {preset_with(R"({"kind":"logo","text":"t"})", R"("auto")"), "missing field `path`"},
      {preset_with(R"({"kind":"image","path":"p"})", R"("auto")"), "unknown variant `image`, expected `text` or `logo`"},
      {preset_with(R"({"kind":1,"text":"t"})", R"("auto")"), "invalid type: integer `1`, expected variant identifier"},
      {preset_with(R"({"text":"t"})", R"("auto")"), "missing field `kind`"},
      {preset_with(R"({"kind":"text","text":5})", R"("auto")"), "invalid type: integer `5`, expected a string"},
      {preset_with("[]", R"("auto")"), "missing field `kind`"},
      {preset_with(R"(["text"])", R"("auto")"),
       "invalid length 0, expected struct variant WatermarkContent::Text with 1 element"},
      {preset_with(R"(["logo"])", R"("auto")"),
       "invalid length 0, expected struct variant WatermarkContent::Logo with 1 element"},
      {preset_with(R"(["text","a","b"])", R"("auto")"), "invalid length 2, expected 1 element in sequence"},
      {preset_with("null", R"("auto")"), "invalid type: null, expected internally tagged enum WatermarkContent"},
      {R"([["text","t"],"auto","0.5",0.2,0.03,1])", "invalid type: string \"0.5\", expected f32"},
      {R"([["text","t"],"auto",0.5,0.2,0.03,-1])", "invalid value: integer `-1`, expected u32"},
      {R"([["text","t"],"auto",0.5,0.2,0.03,4294967296])", "invalid value: integer `4294967296`, expected u32"},
      {R"([["text","t"],"auto",0.5,0.2,0.03,1.5])", "invalid type: floating point `1.5`, expected u32"},
      {R"([["text","t"],"auto",0.5,0.2,0.03,-0])", "invalid type: floating point `-0.0`, expected u32"},
      {R"([["text","t"],"auto",0.5,0.2,0.03,1e3])", "invalid type: floating point `1000.0`, expected u32"},
      // Byte order of keys: "margin" is visited before "opacity".
      {R"({"content":{"kind":"text","text":"t"},"position":"auto","opacity":"x","scale":1,"margin":null,"maxDimension":1})",
       "invalid type: null, expected f32"},
  };
  // Each row must fail, with the exact error string.
  for (const auto& [json, message] : cases) {
    auto preset = read(json);
    ASSERT_FALSE(preset) << json;
    EXPECT_EQ(preset.error(), message) << json;
  }
}

}  // namespace
}  // namespace quillmere
