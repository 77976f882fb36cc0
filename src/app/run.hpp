#pragma once

#include <functional>

#include "shell/assets/asset_table.hpp"
#include "shell/config/app_context.hpp"

namespace quillmere::app {

// Exit status of every fatal stop of start-up.
inline constexpr int kFatalExitStatus = 101;

struct RunOptions {
  // The window's web view accepts a WebDriver's automation session.
  bool automation = false;
};

// Builds the shell (opener with link clicks, dialogs, the command dispatcher), builds the
// application context on its thread and runs the event loop until the window closes. Ends the
// process: status 0 once the window is closed, without waiting for tasks still running; 101
// with one line on standard error when start-up fails.
[[noreturn]] void run(const shell::AssetTable& assets, RunOptions options = {});

// As run, with the context built by `build` (tests stand in a failing one).
[[noreturn]] void run_with(const shell::AssetTable& assets,
                           const std::function<shell::AppContext(const shell::AssetTable&)>& build,
                           RunOptions options = {});

}  // namespace quillmere::app
