/*
 * Starts the desktop application. It sets up the task runtime, the key store and the command
 * dispatcher, configures the shell builder, builds the application context on its own thread, then
 * runs the shell with that context. Every path ends in end_process, which exits without unwinding,
 * so the runtime, store and dispatcher on this stack are never destroyed.
 */
#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/context_thread.hpp"
#include "commands/dispatcher.hpp"
#include "core/process_signals.hpp"
#include "core/task_runtime.hpp"
#include "keystore/api_key_store.hpp"
#include "shell/gtk/shell.hpp"

namespace quillmere::app {
namespace {

// One line on standard error, then the process ends without running destructors: worker
// threads may still be running and are not joined.
[[noreturn]] void end_process(int status, const std::string& line = {}) {
  if (!line.empty()) {
    std::string text = line;
    // Line breaks become spaces so a failure stays one line on standard error; the detail "a\nb"
    // prints as "a b".
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  // _Exit skips the usual flushing of stdio buffers, so both streams are flushed first.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

void run(const shell::AssetTable& assets, RunOptions options) {
  run_with(assets, shell::build_app_context, std::move(options));
}

void run_with(const shell::AssetTable& assets,
              const std::function<shell::AppContext(const shell::AssetTable&)>& build, RunOptions options) {
  ignore_file_size_signal();
  TaskRuntime runtime;
  SecretServiceKeyStore api_keys;
  Dispatcher dispatcher(CommandServices{runtime, &api_keys});

  shell::ShellBuilder builder;
  builder.opener_plugin(/*link_clicks=*/true);
  builder.dialog_plugin();
  builder.automation(options.automation_allowed);
  builder.command_line(std::move(options.args));
  // The handler holds the dispatcher by reference; the dispatcher outlives the shell because this
  // function never returns.
  builder.invoke_handler([&dispatcher](InvokeCall&& call) { return dispatcher.dispatch_command(std::move(call)); });

  auto context = build_on_context_thread([&] { return build(assets); });
  if (!context) {
    // A thread that never started and a build that failed get different messages, both with status
    // 101.
    if (context.error().failure == ContextFailure::ThreadNotStarted) {
      end_process(kFatalExitStatus, "unable to create thread with 8MiB stack: " + context.error().detail);
    }
    end_process(kFatalExitStatus,
                "the generated application context failed during its creation: " + context.error().detail);
  }

  auto ran = builder.run(*context);
  if (!ran) end_process(kFatalExitStatus, "error while running the application: " + ran.error());
  end_process(*ran);
}

}  // namespace quillmere::app
