#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/acl/permissions.hpp"
#include "shell/assets/asset_table.hpp"

namespace quillmere::shell {

// The one window. Settings the shell leaves at its defaults are not listed.
struct WindowSettings {
  std::string_view label = "main";
  std::string_view title = "Quillmere";
  std::string_view page = "index.html";
  double width = 800.0;
  double height = 600.0;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focused = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool zoom_hotkeys = false;
  bool incognito = false;
};

// Used only while the UI is developed; the built program always serves the embedded table.
struct DevelopmentServer {
  std::string_view scheme = "http";
  std::string_view host = "localhost";
  std::uint16_t port = 1420;
  std::string_view path = "/";
};

struct AppConfiguration {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  WindowSettings window;
  std::string security_policy;
  DevelopmentServer development_server;
  std::string_view built_ui_folder;
  std::array<std::string_view, 3> bundle_icons;
};

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build_metadata;
};

// "1.3.0", "1.3.0-rc.1+abc"; nothing when the text is not a semantic version.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageIdentity {
  std::string_view name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// Built once on the context thread; read-only afterwards, so any thread may read it.
struct AppContext {
  AppConfiguration config;
  AssetTable assets;
  // PNG of the 32 x 32 window icon.
  std::span<const std::uint8_t> default_window_icon;
  PackageIdentity package;
  Permissions permissions;
};

// Throws std::runtime_error on an invalid compiled-in value (start-up then stops).
AppContext build_app_context(const AssetTable& assets);

}  // namespace quillmere::shell
