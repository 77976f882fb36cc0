/*
 * Drives whole commands through the invoke harness and checks the JSON text that each rejected
 * call answers with. Unknown names, including near misses of real names and the empty name, give
 * exit status 1 and a "Command … not found" string with no events. Bad arguments are reported with
 * both the offending key and the command, and unknown extra keys are ignored.
 */
#include <gtest/gtest.h>

#include "support/invoke_harness.hpp"
#include "support/temp_dir.hpp"

namespace {

using quillmere::testing::invoke;

TEST(Dispatcher, UnknownNamesAreRejectedByTheShellText) {
  // One byte short, one byte long, wrong case, empty, and a shell-only name.
  for (const std::string name : {"list_image", "precheck_annotation_conflicts_", "List_images", "", "nope",
                                 "plugin:app|version"}) {
    const auto run = invoke(name);
    EXPECT_EQ(run.exit_status, 1) << name;
    EXPECT_FALSE(run.resolved) << name;
    // The answer is a JSON string literal, so the expected text is wrapped in quotes.
    EXPECT_EQ(run.answer, "\"Command " + name + " not found\"") << name;
    EXPECT_TRUE(run.events.empty());
  }
}

TEST(Dispatcher, ArgumentErrorsNameKeyAndCommand) {
  // A real temporary folder lets the folder key pass, so the first case fails only on the missing
  // extensions key.
  quillmere::testing::TempDir dir;
  const std::string folder = dir.str();
  // A non-object argument such as [] is reported as the first required key missing, which is
  // folder for list_images.
  const struct {
    const char* command;
    std::string args;
    std::string answer;
  } cases[] = {
      {"list_images", R"({"folder":")" + folder + R"("})",
       R"("invalid args `extensions` for command `list_images`: command list_images missing required key extensions")"},
      {"list_images", R"({"folder":null,"extensions":[]})",
       R"("invalid args `folder` for command `list_images`: invalid type: null, expected a string")"},
      {"list_images", R"({"folder":7,"extensions":["jpg"]})",
       R"("invalid args `folder` for command `list_images`: invalid type: integer `7`, expected a string")"},
      {"list_images", R"({"folder":")" + folder + R"(","extensions":"jpg"})",
       R"("invalid args `extensions` for command `list_images`: invalid type: string \"jpg\", expected a sequence")"},
      {"list_images", "[]",
       R"("invalid args `folder` for command `list_images`: command list_images missing required key folder")"},
      {"precheck_export_conflicts",
       R"({"sourceFolder":"a","outputFolder":"b","selections":[],"additionalExtensions":[],"includeAnnotations":"yes"})",
       R"("invalid args `includeAnnotations` for command `precheck_export_conflicts`: invalid type: string \"yes\", expected a boolean")"},
      {"list_galleries", R"({"apiKey":"k"})",
       R"("invalid args `serverUrl` for command `list_galleries`: command list_galleries missing required key serverUrl")"},
  };
  for (const auto& c : cases) {
    const auto run = invoke(c.command, c.args);
    EXPECT_FALSE(run.resolved) << c.args;
    EXPECT_EQ(run.answer, c.answer) << c.args;
  }
}

TEST(Dispatcher, ExtraKeysAreIgnored) {
  quillmere::testing::TempDir dir;
  // "Folder" differs from "folder" only by case and is treated as just another unknown key. The
  // empty temp folder lists as [].
  const auto run =
      invoke("list_images", R"({"folder":")" + dir.str() + R"(","extensions":["jpg"],"Folder":1,"more":{"x":[1]}})");
  EXPECT_TRUE(run.resolved);
  EXPECT_EQ(run.answer, "[]");
}

}  // namespace
