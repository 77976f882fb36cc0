/*
 * Checks that encode_publish_progress writes each progress variant as one JSON object with
 * "status" first and its other members in a fixed order. Quotes and backslashes in file names are
 * escaped, and non-ASCII text is written as it is.
 */
#include "publish/publish_progress.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quillmere;
using namespace quillmere::publish_progress;

TEST(PublishProgress, PayloadsHaveStatusFirstAndDeclaredKeyOrder) {
  const struct {
    PublishProgress progress;
    const char* json;
  } cases[] = {
      {Started{0}, R"({"status":"started","total":0})"},
      {PhotoUploaded{"a \"b\"\\ é.jpg", 1, 3}, R"({"status":"photoUploaded","fileName":"a \"b\"\\ é.jpg","index":1,"total":3})"},
      {UploadRetrying{"x.jpg", 2, 3}, R"({"status":"uploadRetrying","fileName":"x.jpg","attempt":2,"attempts":3})"},
      {Interrupted{"g1", "Wedding", 2, 5, "https://p/g/t"},
       R"({"status":"interrupted","galleryId":"g1","galleryName":"Wedding","uploaded":2,"total":5,"url":"https://p/g/t"})"},
      {Finished{"g1", "https://p/g/t"}, R"({"status":"finished","galleryId":"g1","url":"https://p/g/t"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_publish_progress(c.progress), c.json);
}

}  // namespace
