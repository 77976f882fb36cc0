#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/invoke_call.hpp"
#include "core/event_sink.hpp"
#include "shell/config/app_context.hpp"

namespace quillmere::shell {

// The application's command handler: takes a call and answers it through its responder, or
// returns false for a name it does not know.
using InvokeHandler = std::function<bool(InvokeCall&&)>;

struct ShellPlugins {
  bool opener = false;
  bool opener_link_clicks = false;
  bool dialog = false;
};

// Settles one page call with (ok, JSON text of the value or error). Main thread only.
using PageAnswer = std::move_only_function<void(bool ok, std::string json)>;

// The page's side of the shell: its postMessage calls (built-in commands behind the grants,
// application commands to the handler) and the events delivered to its listeners. Lives on
// the main thread; only the sink that `events()` returns may be used from other threads.
class Bridge : public std::enable_shared_from_this<Bridge> {
 public:
  Bridge(const AppContext& context, ShellPlugins plugins, InvokeHandler handler);

  void attach(WebKitWebView* view, GtkWindow* window);

  // One postMessage of the page.
  void receive(const std::string& message, PageAnswer answer);

  // Emission for commands, usable from any thread.
  SharedEventSink events();

  // Hands an event to every listener of `event` in the page.
  void deliver(const std::string& event, const std::string& payload_json);

  // A new document replaced the page: its listeners are gone.
  void page_replaced();

 private:
  struct Subscription {
    std::string event;
    std::int64_t handler;
    std::uint64_t id;
  };

  bool own_page() const;
  void run_builtin(const std::string& name, const nlohmann::json& args, PageAnswer answer);
  void app_command(std::string name, nlohmann::json args, PageAnswer answer);
  void event_command(const std::string& command, const nlohmann::json& args, PageAnswer& answer);
  void open_dialog(const nlohmann::json& args, PageAnswer answer);
  void open_url(const nlohmann::json& args, PageAnswer answer);

  const AppContext& context_;
  ShellPlugins plugins_;
  InvokeHandler handler_;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
  std::vector<Subscription> subscriptions_;
  std::uint64_t next_event_id_ = 1;
  std::optional<SharedEventSink> events_;
};

}  // namespace quillmere::shell
