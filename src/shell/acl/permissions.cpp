/*
 * Decides which calls from a page the shell accepts. A built-in command must be in a fixed allow
 * list, come from the "main" window and come from one of the application's own pages. An
 * application command needs only the own-page check. A URL for the opener must match at least one
 * allow pattern under scope_pattern_matches. Compile-time checks keep the allow list sorted and
 * free of duplicates so it can be binary-searched.
 */
#include "shell/acl/permissions.hpp"

#include <algorithm>
#include <array>

namespace quillmere::shell {
namespace {

// The commands the granted default sets resolve to, each once.
constexpr auto kGranted = std::to_array<std::string_view>({
    // app
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name", "plugin:app|register_listener",
    "plugin:app|remove_listener", "plugin:app|shell_version", "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    // dialog
    "plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save",
    // event
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    // image
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba", "plugin:image|size",
    // menu
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new", "plugin:menu|popup",
    "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked", "plugin:menu|set_enabled",
    "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    // opener
    "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
    // path
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    // resources
    "plugin:resources|close",
    // tray
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
    "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    // webview
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window
    "plugin:window|activity_name", "plugin:window|available_monitors", "plugin:window|current_monitor",
    "plugin:window|cursor_position", "plugin:window|get_all_windows", "plugin:window|inner_position",
    "plugin:window|inner_size", "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
    "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
    "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
    "plugin:window|is_visible", "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor",
    "plugin:window|scene_identifier", "plugin:window|theme", "plugin:window|title",
});

// Editing the list means updating this count too, or the build fails.
static_assert(kGranted.size() == 97);
// binary_search in check_builtin needs this order; in an unsorted list it could miss names that
// are present.
static_assert(std::ranges::is_sorted(kGranted));
// Rejects duplicate names, so each command appears only once.
static_assert(std::ranges::adjacent_find(kGranted) == kGranted.end());

// The opener's scope: allow patterns only, no deny pattern.
constexpr auto kOpenerAllow = std::to_array<std::string_view>({"mailto:*", "tel:*", "http://*", "https://*"});

// For example, "plugin:app|quit" gives "Command plugin:app|quit not allowed by ACL".
std::string not_allowed(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

}  // namespace

// The span refers to the static array, so it stays valid for the whole run of the program.
std::span<const std::string_view> Permissions::granted_commands() noexcept { return kGranted; }

std::expected<void, std::string> Permissions::check_builtin(std::string_view full_name, const Caller& caller) const {
  // All three conditions must hold; for example, a listed command called from any window other
  // than "main" is refused.
  if (caller.own_page && caller.window_label == kWindow && std::ranges::binary_search(kGranted, full_name)) return {};
  return std::unexpected(not_allowed(full_name));
}

std::expected<void, std::string> Permissions::check_app_command(std::string_view name, const Caller& caller) const {
  // The window label is not checked for application commands, only whether the page is the
  // application's own.
  if (caller.own_page) return {};
  return std::unexpected(not_allowed(name));
}

std::expected<void, std::string> Permissions::check_open_url(std::string_view url) const {
  // Any single matching pattern admits the URL; no deny pattern is ever checked.
  const bool allowed =
      std::ranges::any_of(kOpenerAllow, [url](std::string_view pattern) { return scope_pattern_matches(pattern, url); });
  if (allowed) return {};
  return std::unexpected("Not allowed to open url " + std::string(url));
}

bool scope_pattern_matches(std::string_view pattern, std::string_view text) noexcept {
  // Greedy wildcard match with backtracking to the last "*".
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace quillmere::shell
