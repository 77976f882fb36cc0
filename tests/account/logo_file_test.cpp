/*
 * Checks that logo_file_name returns the last path component after dropping trailing slashes and
 * "." parts, and returns "logo" when nothing usable remains, as with "..", "/" or an empty path.
 */
#include "account/logo_file.hpp"

#include <gtest/gtest.h>

namespace quillmere::account {
namespace {

TEST(LogoFileTest, NamesThePartAfterTheLastComponent) {
  EXPECT_EQ(logo_file_name("/home/me/Studio Logo.png"), "Studio Logo.png");
  EXPECT_EQ(logo_file_name("relative/logo é.png/"), "logo é.png");
  EXPECT_EQ(logo_file_name("dir/logo.png/."), "logo.png");
  EXPECT_EQ(logo_file_name("dir/.."), "logo");
  EXPECT_EQ(logo_file_name("/"), "logo");
  EXPECT_EQ(logo_file_name(""), "logo");
}

}  // namespace
}  // namespace quillmere::account
