/*
 * Tests read_dialog_options, which reads the "options" member of a call's arguments into a typed
 * struct. The first test covers every key, with null taken as absent, and shows that a missing or
 * null "options" gives the defaults. The second test maps each wrong JSON kind to the exact error
 * text returned.
 */
#include "commands/dialog_options.hpp"

#include <gtest/gtest.h>

namespace {

using quillmere::read_dialog_options;

TEST(DialogOptions, ReadsEveryKeyAndTakesNullAsAbsent) {
  const auto options = read_dialog_options(nlohmann::json::parse(R"({"options":{
      "directory":true,"multiple":null,"title":"Pick","defaultPath":null,
      "filters":[{"name":"Images","extensions":["jpg","PNG"]}]}})"));
  ASSERT_TRUE(options) << options.error();
  EXPECT_TRUE(options->directory);
  EXPECT_FALSE(options->multiple);
  EXPECT_EQ(options->title, "Pick");
  // A null defaultPath leaves the optional empty rather than holding an empty string.
  EXPECT_FALSE(options->default_path);
  ASSERT_EQ(options->filters.size(), 1U);
  EXPECT_EQ(options->filters[0].name, "Images");
  // Extensions keep the case they were given: "PNG" stays uppercase.
  EXPECT_EQ(options->filters[0].extensions, (std::vector<std::string>{"jpg", "PNG"}));

  // An empty arguments object and an explicit null "options" must both yield the default struct.
  for (const char* defaults : {R"({})", R"({"options":null})"}) {
    const auto none = read_dialog_options(nlohmann::json::parse(defaults));
    ASSERT_TRUE(none) << defaults;
    EXPECT_FALSE(none->directory);
    EXPECT_TRUE(none->filters.empty());
  }
}

TEST(DialogOptions, WrongKindsAreRejectedWithTheirText) {
  // Each wrong kind has its own text: a non-object for options, a mistyped scalar key, a filters
  // value that is not a list, a filter lacking a string name or a list of extensions, and a
  // non-string extension.
  const struct {
    const char* options;
    const char* error;
  } cases[] = {
      {R"([])", "invalid dialog options: expected an object"},
      {R"("folder")", "invalid dialog options: expected an object"},
      {R"({"directory":"yes"})", "invalid dialog options: wrong value type"},
      {R"({"multiple":1})", "invalid dialog options: wrong value type"},
      {R"({"title":false})", "invalid dialog options: wrong value type"},
      {R"({"defaultPath":["/tmp"]})", "invalid dialog options: wrong value type"},
      {R"({"filters":{}})", "invalid dialog options: filters must be a list"},
      {R"({"filters":["jpg"]})", "invalid dialog options: a filter needs a name and extensions"},
      {R"({"filters":[{"name":"Images"}]})", "invalid dialog options: a filter needs a name and extensions"},
      {R"({"filters":[{"name":1,"extensions":[]}]})", "invalid dialog options: a filter needs a name and extensions"},
      {R"({"filters":[{"name":"Images","extensions":"jpg"}]})",
       "invalid dialog options: a filter needs a name and extensions"},
      {R"({"filters":[{"name":"Images","extensions":["jpg",7]}]})",
       "invalid dialog options: extensions must be texts"},
  };
  for (const auto& c : cases) {
    // Each case is wrapped as {"options": ...}, so the value under test is the options member
    // itself, not the top-level arguments.
    const auto options = read_dialog_options(nlohmann::json::parse(std::string(R"({"options":)") + c.options + "}"));
    ASSERT_FALSE(options) << c.options;
    EXPECT_EQ(options.error(), c.error) << c.options;
  }
}

}  // namespace
