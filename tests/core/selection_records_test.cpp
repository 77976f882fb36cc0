/*
 * Tests two readers of photo selections and the encoder they share. parse_selections_response
 * decodes a service reply from text, while deserialize_selected_photo_list reads an already parsed
 * nlohmann::json value from the UI and reports failures as plain strings. Both accept each photo
 * as an object or a positional array. encode_selected_photos writes a SelectedPhoto list back as
 * objects with every annotation field spelled out, so comparing one encoded string checks field
 * order, defaults and null handling together.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/records/selection_records.hpp"

namespace quillmere {
namespace {

// An annotation as encoded when the reply left it out: text and audioExtension null, and both
// flags false.
constexpr const char* kEmptyAnnotation = R"({"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":false})";

// Copies each reply photo's id, file name and annotation into a SelectedPhoto so service replies
// can go through the same encoder as UI lists.
std::vector<SelectedPhoto> to_selected(const SelectionsResponse& response) {
  std::vector<SelectedPhoto> photos;
  for (const auto& p : response.photos) photos.push_back({p.id, p.file_name, p.annotation});
  return photos;
}

// In a service reply a missing annotation takes the empty default, for objects and for two-element
// arrays alike. A four-element annotation array lists text, hasAudio, audioExtension and
// hasDrawing by position, so [null,false,null,true] sets only hasDrawing.
TEST(SelectionRecords, ServiceReplyReadsBothFormsAndDefaultsTheAnnotation) {
  auto response = parse_selections_response(
      R"({"photos":[{"id":"p1","fileName":"a.jpg"},)"
      R"({"id":"p2","fileName":"b.jpg","annotation":{"text":"nice","hasAudio":true,"audioExtension":"m4a","hasDrawing":false}},)"
      R"(["p3","c.jpg"],)"
      R"(["p4","d.jpg",[null,false,null,true]]]})");
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(encode_selected_photos(to_selected(*response)),
            std::string(R"([{"id":"p1","fileName":"a.jpg","annotation":)") + kEmptyAnnotation + "}," +
                R"({"id":"p2","fileName":"b.jpg","annotation":{"text":"nice","hasAudio":true,"audioExtension":"m4a","hasDrawing":false}},)" +
                R"({"id":"p3","fileName":"c.jpg","annotation":)" + kEmptyAnnotation + "}," +
                R"({"id":"p4","fileName":"d.jpg","annotation":{"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":true}}])");

  auto empty = parse_selections_response(R"({"photos":[]})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(encode_selected_photos(to_selected(*empty)), "[]");
}

// Each body must fail: a null annotation (unlike a missing one), an annotation without hasAudio, a
// flag given as a number or a string, a one-element photo array, a photo array with a fourth
// element, a null list, a repeated id, and content after the reply.
TEST(SelectionRecords, ServiceReplyRejections) {
  const char* bodies[] = {
      R"({"photos":[{"id":"p","fileName":"a","annotation":null}]})",
      R"({"photos":[{"id":"p","fileName":"a","annotation":{"hasDrawing":false}}]})",
      R"({"photos":[{"id":"p","fileName":"a","annotation":{"hasAudio":1,"hasDrawing":false}}]})",
      R"({"photos":[{"id":"p","fileName":"a","annotation":{"hasAudio":"true","hasDrawing":false}}]})",
      R"({"photos":[["p"]]})",
      R"({"photos":[["p","a",[null,false,null,false],1]]})",
      R"({"photos":null})",
      R"({"photos":[{"id":"p","id":"q","fileName":"a"}]})",
      R"({"photos":[]} [])",
  };
  for (const char* body : bodies) EXPECT_FALSE(parse_selections_response(body)) << body;
}

// The UI form ignores unknown keys such as "checked", reads a missing audioExtension as null, and
// turns an empty array into an empty list.
TEST(SelectionRecords, UiArgumentReadsAndDropsExtraKeys) {
  const auto value = nlohmann::json::parse(
      R"([{"id":"p1","fileName":"a.jpg","annotation":{"text":null,"hasAudio":false,"hasDrawing":true},"checked":true},)"
      R"(["p2","b.jpg",["hi",true,"ogg",false]]])");
  auto photos = deserialize_selected_photo_list(value);
  ASSERT_TRUE(photos) << photos.error();
  EXPECT_EQ(encode_selected_photos(*photos),
            R"([{"id":"p1","fileName":"a.jpg","annotation":{"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":true}},)"
            R"({"id":"p2","fileName":"b.jpg","annotation":{"text":"hi","hasAudio":true,"audioExtension":"ogg","hasDrawing":false}}])");
  EXPECT_TRUE(deserialize_selected_photo_list(nlohmann::json::array())->empty());
}

// Unlike the service reply, the UI form requires the annotation key. A photo array with an extra
// element is reported by its original length with "expected fewer elements", while a short array
// names the count it needed, so a two-element array fails here.
TEST(SelectionRecords, UiArgumentFailureTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id":"p"})", "invalid type: map, expected a sequence"},
      {R"([null])", "invalid type: null, expected struct SelectedPhoto"},
      {R"([{"id":"p","fileName":"a"}])", "missing field `annotation`"},
      {R"([{"id":"p","fileName":"a","annotation":null}])", "invalid type: null, expected struct AnnotationInfo"},
      {R"([{"fileName":"a","annotation":{"hasAudio":false,"hasDrawing":false}}])", "missing field `id`"},
      {R"([["p","a",[null,false,null,false],1]])", "invalid length 4, expected fewer elements in array"},
      {R"([["p","a"]])", "invalid length 2, expected struct SelectedPhoto with 3 elements"},
      {R"([["p","a",[null,false,null]]])", "invalid length 3, expected struct AnnotationInfo with 4 elements"},
      {R"([["p","a",5]])", "invalid type: integer `5`, expected struct AnnotationInfo"},
      {R"([{"id":"p","fileName":"a","annotation":{"hasAudio":1,"hasDrawing":false}}])",
       "invalid type: integer `1`, expected a boolean"},
      {R"([{"id":"p","fileName":"a","annotation":{"hasAudio":"true","hasDrawing":false}}])",
       "invalid type: string \"true\", expected a boolean"},
      {R"([{"id":"p","fileName":"a","annotation":{"hasAudio":false}}])", "missing field `hasDrawing`"},
      // Entries are visited in byte order: "fileName" fails before "id".
      {R"([{"id":1,"fileName":2,"annotation":{"hasAudio":false,"hasDrawing":false}}])",
       "invalid type: integer `2`, expected a string"},
      {R"([{"id":"p","fileName":"a","annotation":{"text":1.5,"hasAudio":false,"hasDrawing":false}}])",
       "invalid type: floating point `1.5`, expected a string"},
  };
  // Failures here are plain strings, so error() is compared directly and streamed with the input.
  for (const auto& [json, text] : cases) {
    auto photos = deserialize_selected_photo_list(nlohmann::json::parse(json));
    ASSERT_FALSE(photos) << json;
    EXPECT_EQ(photos.error(), text) << json;
  }
}

}  // namespace
}  // namespace quillmere
