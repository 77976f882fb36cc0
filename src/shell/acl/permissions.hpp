#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quillmere::shell {

// Who is calling: the label of the calling window and whether its page is one of the pages
// the asset scheme serves.
struct Caller {
  std::string_view window_label;
  bool own_page = false;
};

// The application's one grant: the default sets of the shell's core groups and of the dialog
// and opener plugins, to the window "main", for the application's own pages. Built once with
// the application context; constant afterwards.
class Permissions {
 public:
  // Full names ("plugin:app|version") of every granted built-in command, sorted.
  static std::span<const std::string_view> granted_commands() noexcept;

  // A built-in command: allowed, or the refusal "Command {name} not allowed by ACL".
  std::expected<void, std::string> check_builtin(std::string_view full_name, const Caller& caller) const;

  // An application command needs no grant, but only the application's own pages may call it.
  std::expected<void, std::string> check_app_command(std::string_view name, const Caller& caller) const;

  // The opener's URL scope: allowed, or "Not allowed to open url {url}".
  std::expected<void, std::string> check_open_url(std::string_view url) const;

  std::string_view window() const noexcept { return kWindow; }

 private:
  static constexpr std::string_view kWindow = "main";
};

// Whole-text match of a scope pattern in which "*" stands for any run of characters.
bool scope_pattern_matches(std::string_view pattern, std::string_view text) noexcept;

}  // namespace quillmere::shell
