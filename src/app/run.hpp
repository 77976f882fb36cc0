#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/assets/asset_table.hpp"
#include "shell/config/app_context.hpp"

namespace quillmere::app {

// Exit status of every fatal stop of start-up.
inline constexpr int kFatalExitStatus = 101;

struct RunOptions {
  // The process's arguments, program name first.
  std::vector<std::string> args;
  // The option --automation lets a WebDriver drive the window's web view.
  bool automation_allowed = false;
};

// Builds the shell (opener with link clicks, dialogs, the command dispatcher), builds the
// application context on its thread and runs the application with the command line. Ends the
// process: with the application's status (0 once the window is closed, without waiting for
// tasks still running; also after --help or --version, or when another instance was brought
// forward); 101 with one line on standard error when start-up fails.
[[noreturn]] void run(const shell::AssetTable& assets, RunOptions options = {});

// As run, with the context built by `build` (tests stand in a failing one).
[[noreturn]] void run_with(const shell::AssetTable& assets,
                           const std::function<shell::AppContext(const shell::AssetTable&)>& build,
                           RunOptions options = {});

}  // namespace quillmere::app
