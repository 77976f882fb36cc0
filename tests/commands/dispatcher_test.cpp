#include <gtest/gtest.h>

#include "support/invoke_harness.hpp"

namespace {

using quillmere::testing::invoke;

TEST(Dispatcher, UnknownNamesAreRejectedByTheShellText) {
  const struct {
    const char* name;
  } cases[] = {{"list_image"}, {"precheck_annotation_conflicts_"}, {"List_images"}, {""}, {"nope"}};
  for (const auto& c : cases) {
    const auto run = invoke(c.name);
    EXPECT_EQ(run.exit_status, 0) << c.name;
    EXPECT_FALSE(run.resolved) << c.name;
    EXPECT_EQ(run.answer, "\"Command " + std::string(c.name) + " not found\"") << c.name;
    EXPECT_TRUE(run.events.empty());
  }
}

}  // namespace
