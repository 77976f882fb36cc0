/*
 * Checks the shell's access rules. Built-in commands pass only when named exactly, listed in the
 * default sets, and called from window "main" on one of the application's own pages. Application
 * commands need only the own page. The opener accepts URLs matching its scope patterns, and a
 * whole-text wildcard matcher decides those matches. Every refusal carries a fixed error text
 * naming the command or URL.
 */
#include <gtest/gtest.h>

#include "shell/acl/permissions.hpp"
#include "shell/config/content_security_policy.hpp"

namespace {

using quillmere::shell::Caller;
using quillmere::shell::Permissions;

TEST(Permissions, GrantsOnlyTheDefaultSetsToMainOnItsOwnPages) {
  const Permissions permissions;
  // The second field marks whether the calling page is on the application's origin.
  const Caller main_page{"main", true};
  const Caller foreign_page{"main", false};
  const Caller other_window{"settings", true};
  const struct {
    const char* name;
    Caller caller;
    bool allowed;
  } cases[] = {
      {"plugin:app|version", main_page, true},
      {"plugin:event|listen", main_page, true},
      {"plugin:event|unlisten", main_page, true},
      {"plugin:dialog|open", main_page, true},
      {"plugin:dialog|message", main_page, true},
      {"plugin:opener|open_url", main_page, true},
      {"plugin:path|join", main_page, true},
      {"plugin:window|title", main_page, true},
      // Offered by the shell but outside the default sets.
      {"plugin:window|set_size", main_page, false},
      {"plugin:window|close", main_page, false},
      {"plugin:webview|create_webview_window", main_page, false},
      {"plugin:app|default_window_icon", main_page, false},
      {"plugin:opener|open_path", main_page, false},
      {"plugin:dialog|confirm", main_page, false},
      {"plugin:dialog|ask", main_page, false},
      // Exact text only.
      {"plugin:App|version", main_page, false},
      {"plugin:app|version ", main_page, false},
      {"plugin:app|", main_page, false},
      {"plugin:nope|version", main_page, false},
      // The grant is for window "main" and the application's pages.
      {"plugin:app|version", foreign_page, false},
      {"plugin:app|version", other_window, false},
  };
  for (const auto& c : cases) {
    const auto result = permissions.check_builtin(c.name, c.caller);
    EXPECT_EQ(result.has_value(), c.allowed) << c.name;
    if (!c.allowed) {
      // Each refusal has the same text shape, with the command name quoted verbatim, trailing
      // space included.
      EXPECT_EQ(result.error(), std::string("Command ") + c.name + " not allowed by ACL");
    }
  }
  // Guards the size of the granted list, so any command added to or removed from the default sets
  // shows up here.
  EXPECT_EQ(Permissions::granted_commands().size(), 97u);
}

TEST(Permissions, ApplicationCommandsNeedOnlyTheOwnPage) {
  const Permissions permissions;
  EXPECT_TRUE(permissions.check_app_command("list_images", {"main", true}));
  // The window label plays no part for application commands, and an unknown name is not refused
  // here.
  EXPECT_TRUE(permissions.check_app_command("no_such_command", {"other", true}));
  const auto refused = permissions.check_app_command("list_images", {"main", false});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Command list_images not allowed by ACL");
}

TEST(Permissions, OwnPagesAreThoseOnTheApplicationOrigin) {
  using quillmere::shell::is_app_url;
  // Scheme and host must match exactly; a path, query or fragment may follow the host directly.
  for (const char* url : {"quillmere://localhost", "quillmere://localhost/", "quillmere://localhost/index.html?a#b",
                          "quillmere://localhost?lang=fr", "quillmere://localhost#top"}) {
    EXPECT_TRUE(is_app_url(url)) << url;
  }
  // Hosts that only start with "localhost", other hosts, other schemes and an upper-case scheme
  // are all refused.
  for (const char* url : {"quillmere://localhost.example.org/", "quillmere://localhostx/", "quillmere://other/",
                          "https://localhost/", "QUILLMERE://localhost/", "", "about:blank"}) {
    EXPECT_FALSE(is_app_url(url)) << url;
  }
}

TEST(Permissions, OpenerScopeAllowsMailTelAndWebUrlsOnly) {
  const Permissions permissions;
  for (const char* url : {"mailto:someone@example.org", "tel:+331234", "http://example.org",
                          "https://example.org/a/b?c=d#e", "https://", "http://*"}) {
    EXPECT_TRUE(permissions.check_open_url(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "data:text/html,hi", "HTTPS://example.org", "ftp://example.org",
                          "javascript:alert(1)", " https://example.org", "", "https:/example.org"}) {
    const auto refused = permissions.check_open_url(url);
    ASSERT_FALSE(refused) << url;
    EXPECT_EQ(refused.error(), std::string("Not allowed to open url ") + url);
  }
}

TEST(Permissions, ScopePatternsMatchTheWholeText) {
  using quillmere::shell::scope_pattern_matches;
  // '*' matches any run of characters, including none, and the pattern must cover the whole text.
  // So "a*c" fails on "abcd", and an empty pattern matches only empty text.
  EXPECT_TRUE(scope_pattern_matches("a*c", "abbbc"));
  EXPECT_TRUE(scope_pattern_matches("a*c", "ac"));
  EXPECT_TRUE(scope_pattern_matches("*", ""));
  EXPECT_TRUE(scope_pattern_matches("a*b*c", "a-b-b-c"));
  EXPECT_FALSE(scope_pattern_matches("a*c", "abcd"));
  EXPECT_FALSE(scope_pattern_matches("abc", "ab"));
  EXPECT_FALSE(scope_pattern_matches("", "x"));
}

}  // namespace
