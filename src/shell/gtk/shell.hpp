#pragma once

#include <expected>
#include <string>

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
  // Lets a WebDriver drive the window's web view (see automation.hpp).
  ShellBuilder& automation(bool allowed);

  // Builds the window, web view, bridge and asset scheme, and runs the event loop on the
  // calling thread until the window is closed.
  std::expected<void, std::string> run(const AppContext& context);

 private:
  ShellPlugins plugins_;
  InvokeHandler handler_;
  bool automation_ = false;
};

}  // namespace quillmere::shell
