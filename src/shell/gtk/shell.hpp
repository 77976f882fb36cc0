#pragma once

#include <expected>
#include <string>
#include <vector>

#include "shell/config/app_context.hpp"
#include "shell/gtk/bridge.hpp"

namespace quillmere::shell {

// Assembles the desktop shell: plugins, the invoke handler, then `run` with the context.
class ShellBuilder {
 public:
  // Opening URLs with the system's handler; with `link_clicks`, qualifying link clicks in the
  // page go there too.
  ShellBuilder& opener_plugin(bool link_clicks);
  // Native file and folder pickers.
  ShellBuilder& dialog_plugin();
  ShellBuilder& invoke_handler(InvokeHandler handler);
  // With `allowed`, the option --automation lets a WebDriver drive the window's web view (see
  // automation.hpp).
  ShellBuilder& automation(bool allowed);
  // The process's arguments, program name first.
  ShellBuilder& command_line(std::vector<std::string> args);

  // Runs the application on the calling thread and gives its exit status. --help and --version
  // print and end at once, an unknown option ends with a short error; otherwise one instance
  // per user session builds the window, web view, bridge and asset scheme and runs the event
  // loop until the window is closed, and a later start only brings that window forward.
  std::expected<int, std::string> run(const AppContext& context);

 private:
  ShellPlugins plugins_;
  InvokeHandler handler_;
  bool automation_allowed_ = false;
  std::vector<std::string> args_;
};

}  // namespace quillmere::shell
