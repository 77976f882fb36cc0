/*
 * Exercises the gallery list decoder and the encoders for gallery summaries and publish results.
 * Each round trip parses a reply with parse_list_galleries_response and re-encodes its galleries
 * with encode_gallery_summaries, then compares the bytes, so key order, escaping, null optionals
 * and defaulted counts are checked in one string. A rejection table pins the exact description for
 * each malformed body. Separate cases show that records may come as positional arrays and that
 * unknown nested keys are skipped.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/records/gallery_records.hpp"

namespace quillmere {
namespace {

// Each count is set to the top of its type: photoCount at the u64 maximum and targetSelectionCount
// at the u32 maximum. The name holds escaped quotes. The round trip must therefore keep both
// extremes and the escapes byte for byte.
constexpr const char* kFullSummary =
    R"({"id":"g1","name":"Wedding \"A\"","accessToken":"tok","createdAt":"2024-05-01T10:00:00Z","photoCount":18446744073709551615,"selectedCount":3,"annotatedCount":2,"clientReference":"ref","targetSelectionCount":4294967295,"lockedAt":"2024-06-01","style":"classic"})";

// A gallery object with `fields` placed after the required keys other than the counts.
std::string gallery_with(const std::string& fields) {
  // Leaves out the counts and the optional fields so each caller supplies them; the text passed in
  // must not start with a comma, because one is already written after "style".
  return R"({"galleries":[{"id":"g","name":"n","accessToken":"t","createdAt":"c","style":"s",)" + fields + "}]}";
}

TEST(GalleryRecords, SummaryReadsAndWritesBackInDeclarationOrder) {
  auto list = parse_list_galleries_response(std::string(R"({"galleries":[)") + kFullSummary + "]}");
  ASSERT_TRUE(list) << list.error().message();
  ASSERT_EQ(list->galleries.size(), 1U);
  EXPECT_EQ(list->galleries[0].photo_count, 18446744073709551615ULL);
  EXPECT_EQ(encode_gallery_summaries(list->galleries), std::string("[") + kFullSummary + "]");

  // The reply itself is a one-element array whose item is the galleries list, and each summary is
  // an eleven-element array in the same order as the object keys; it must encode to the same
  // object text.
  auto array_form = parse_list_galleries_response(
      R"([[["g1","Wedding \"A\"","tok","2024-05-01T10:00:00Z",18446744073709551615,3,2,"ref",4294967295,"2024-06-01","classic"]]])");
  ASSERT_TRUE(array_form) << array_form.error().message();
  EXPECT_EQ(encode_gallery_summaries(array_form->galleries), std::string("[") + kFullSummary + "]");
}

TEST(GalleryRecords, AbsentOptionalsAndDefaultedCount) {
  // An absent annotatedCount comes back as 0 and an absent targetSelectionCount as null, while
  // clientReference and lockedAt given as null stay null.
  auto list = parse_list_galleries_response(
      gallery_with(R"("photoCount":1,"selectedCount":0,"clientReference":null,"lockedAt":null)"));
  ASSERT_TRUE(list) << list.error().message();
  EXPECT_EQ(encode_gallery_summaries(list->galleries),
            R"([{"id":"g","name":"n","accessToken":"t","createdAt":"c","photoCount":1,"selectedCount":0,"annotatedCount":0,"clientReference":null,"targetSelectionCount":null,"lockedAt":null,"style":"s"}])");

  auto empty = parse_list_galleries_response(" {\"galleries\":[]} \n");
  ASSERT_TRUE(empty);
  EXPECT_EQ(encode_gallery_summaries(empty->galleries), "[]");
}

TEST(GalleryRecords, ListRejectionTable) {
  // -0, 2.0 and 1e2 count as floating point even though they are whole, and 18446744073709551616,
  // one past the u64 maximum, is read as a float and shown in shortest form. A null annotatedCount
  // fails although the absent key defaults. Key matching is case sensitive: "ID" is skipped as
  // unknown, so a later "id" is a duplicate of the first, and "ID" alone leaves id missing. An
  // array summary with a twelfth element is reported as trailing characters.
  const std::pair<std::string, std::string> cases[] = {
      {gallery_with(R"("photoCount":1,"selectedCount":0,"annotatedCount":null)"), "invalid type: null, expected u64"},
      {gallery_with(R"("photoCount":1,"selectedCount":0,"targetSelectionCount":4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {gallery_with(R"("photoCount":-1,"selectedCount":0)"), "invalid value: integer `-1`, expected u64"},
      {gallery_with(R"("photoCount":-0,"selectedCount":0)"), "invalid type: floating point `-0.0`, expected u64"},
      {gallery_with(R"("photoCount":2.0,"selectedCount":0)"), "invalid type: floating point `2.0`, expected u64"},
      {gallery_with(R"("photoCount":1e2,"selectedCount":0)"), "invalid type: floating point `100.0`, expected u64"},
      {gallery_with(R"("photoCount":18446744073709551616,"selectedCount":0)"),
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {gallery_with(R"("photoCount":1,"selectedCount":0,"ID":"x","id":"y")"), "duplicate field `id`"},
      {R"({"galleries":[{"ID":"g","name":"n","accessToken":"t","createdAt":"c","photoCount":1,"selectedCount":0,"style":"s"}]})",
       "missing field `id`"},
      {R"({"galleries":null})", "invalid type: null, expected a sequence"},
      {R"({"galleries":[["g","n","t","c",1,0]]})", "invalid length 7, expected struct GallerySummary with 11 elements"},
      {R"({"galleries":[["g","n","t","c",1,0,0,null,null,null,"s",1]]})", "trailing characters"},
      {R"({"galleries":[]} x)", "trailing characters"},
      {R"({"galleries":[],})", "trailing comma"},
  };
  // The description is compared rather than message(), which also appends the line and column, so
  // the rows need no position.
  for (const auto& [body, description] : cases) {
    auto list = parse_list_galleries_response(body);
    ASSERT_FALSE(list) << body;
    EXPECT_EQ(list.error().description, description) << body;
  }
}

// Unknown keys may hold nested objects and arrays; each is skipped whole and decoding continues
// with the known fields.
TEST(GalleryRecords, ExtraNestedKeysAreSkipped) {
  auto list = parse_list_galleries_response(
      gallery_with(R"("photoCount":1,"selectedCount":0,"cover":{"url":"x","sizes":[1,2,{"a":null}]},"tags":[])"));
  ASSERT_TRUE(list) << list.error().message();
}

// A publish result encodes as galleryId then url, in that order.
TEST(GalleryRecords, PublishResultKeys) {
  EXPECT_EQ(encode_publish_result({"g1", "https://p.example/g/tok"}),
            R"({"galleryId":"g1","url":"https://p.example/g/tok"})");
}

}  // namespace
}  // namespace quillmere
