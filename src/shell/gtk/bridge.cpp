/*
 * Connects the page's postMessage calls to the shell's built-in commands and to the application's
 * command handler, and delivers events back to the page. receive parses a message and checks it
 * against the context's permissions, using the window's label and whether the view is on the
 * application origin. It then either runs a built-in "plugin:group|command" itself or hands an
 * InvokeCall to the handler. Listeners live in subscriptions_ until unlisten or page_replaced, and
 * deliver runs one script per matching listener. BridgeEvents lets commands on any thread emit by
 * posting to the main thread through a weak reference.
 */
#include "shell/gtk/bridge.hpp"

#include <algorithm>

#include "commands/arguments.hpp"
#include "commands/dispatcher.hpp"
#include "core/json/json_array.hpp"
#include "shell/bridge/bridge_protocol.hpp"
#include "shell/config/content_security_policy.hpp"
#include "shell/gtk/file_dialog.hpp"
#include "glib/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/system_opener.hpp"

namespace quillmere::shell {
namespace {

// Posts each event to the main thread, where the bridge (if it still exists) delivers it.
class BridgeEvents final : public EventSink {
 public:
  explicit BridgeEvents(std::weak_ptr<Bridge> bridge) : bridge_(std::move(bridge)) {}

  // The channel is copied because the posted task runs later; emission always reports success, and
  // an event posted after the bridge is gone is dropped.
  std::expected<void, std::string> emit(std::string_view channel, std::string payload_json) override {
    post_to_main([bridge = bridge_, channel = std::string(channel), payload = std::move(payload_json)] {
      if (auto alive = bridge.lock()) alive->deliver(channel, payload);
    });
    return {};
  }

 private:
  std::weak_ptr<Bridge> bridge_;
};

// The error text is sent as a JSON string literal, the form the page's rejection expects.
void reject_text(PageAnswer& answer, const std::string& text) { answer(false, json_string(text)); }

// "plugin:group|command" split into its group and command.
std::pair<std::string, std::string> split_builtin(const std::string& name) {
  // Strips the "plugin:" prefix unchecked; only names that passed is_builtin_command in receive
  // arrive here. "plugin:app|version" gives {"app", "version"}, and a name with no '|' gives an
  // empty command that run_builtin reports as not found.
  const std::string rest = name.substr(std::string_view("plugin:").size());
  const std::size_t bar = rest.find('|');
  if (bar == std::string::npos) return {rest, {}};
  return {rest.substr(0, bar), rest.substr(bar + 1)};
}

std::expected<std::int64_t, ArgumentError> integer_argument(const Arguments& args, std::string_view key) {
  auto value = args.value(key);
  if (!value) return std::unexpected(value.error());
  const nlohmann::json& number = **value;
  // Floats and strings, such as 1.5 or "3", are refused with a type error naming what was
  // received.
  if (number.is_number_integer()) return number.get<std::int64_t>();
  return std::unexpected(args.error(key, "invalid type: " + describe_json_value(number) + ", expected i64"));
}

}  // namespace

Bridge::Bridge(const AppContext& context, ShellPlugins plugins, InvokeHandler handler)
    : context_(context), plugins_(plugins), handler_(std::move(handler)) {}

void Bridge::attach(WebKitWebView* view, GtkWindow* window) {
  view_ = view;
  window_ = window;
}

// Created once and cached; weak_from_this reaches the bridge only while it is held by a
// std::shared_ptr, otherwise every posted event finds no bridge.
SharedEventSink Bridge::events() {
  if (!events_) events_ = SharedEventSink::make<BridgeEvents>(weak_from_this());
  return *events_;
}

// False before attach or while the view has no URI, so built-ins run with a caller that is not the
// own page and no events are delivered.
bool Bridge::own_page() const {
  if (view_ == nullptr) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  if (uri == nullptr) return false;
  return is_app_url(uri);
}

void Bridge::receive(const std::string& message, PageAnswer answer) {
  auto call = parse_page_call(message);
  if (!call) return reject_text(answer, call.error());
  // The caller is rebuilt per message because the view's URI can change between calls; every path
  // below checks the grant before anything runs.
  const Caller caller{context_.config.window.label, own_page()};
  if (is_builtin_command(call->cmd)) {
    if (auto granted = context_.permissions.check_builtin(call->cmd, caller); !granted) {
      return reject_text(answer, granted.error());
    }
    return run_builtin(call->cmd, call->args, std::move(answer));
  }
  if (auto allowed = context_.permissions.check_app_command(call->cmd, caller); !allowed) {
    return reject_text(answer, allowed.error());
  }
  app_command(std::move(call->cmd), std::move(call->args), std::move(answer));
}

void Bridge::app_command(std::string name, nlohmann::json args, PageAnswer answer) {
  // The responder may settle on any thread; the answer always goes back on the main thread.
  auto shared_answer = std::make_shared<PageAnswer>(std::move(answer));
  Responder responder(name, [shared_answer](bool ok, std::string json) {
    post_to_main([shared_answer, ok, json = std::move(json)]() mutable { (*shared_answer)(ok, std::move(json)); });
  });
  InvokeCall call{name, InvokeArgs{std::move(args)}, std::move(responder), events()};
  // A missing handler, or one returning false, leaves the call's responder to reject the page's
  // call with command_not_found.
  if (!handler_ || !handler_(std::move(call))) {
    call.responder.reject(command_not_found(name));
  }
}

void Bridge::run_builtin(const std::string& name, const nlohmann::json& args, PageAnswer answer) {
  const auto [group, command] = split_builtin(name);
  if (group == "app") {
    const AppConfiguration& config = context_.config;
    if (command == "version") return answer(true, json_string(config.version));
    if (command == "name") return answer(true, json_string(config.product_name));
    if (command == "identifier") return answer(true, json_string(config.identifier));
  } else if (group == "event") {
    if (command == "listen" || command == "unlisten" || command == "emit" || command == "emit_to") {
      return event_command(command, args, answer);
    }
  } else if (group == "dialog" && plugins_.dialog) {
    if (command == "open") return open_dialog(args, std::move(answer));
  } else if (group == "opener" && plugins_.opener) {
    if (command == "open_url") return open_url(args, std::move(answer));
  }
  reject_text(answer, "Command " + name + " not found");
}

void Bridge::event_command(const std::string& command, const nlohmann::json& args, PageAnswer& answer) {
  const InvokeArgs invoke_args{args};
  const Arguments arguments(command, invoke_args);
  auto event = arguments.text("event");
  if (!event) return answer(false, event.error().reply().json);

  if (command == "listen") {
    auto handler = integer_argument(arguments, "handler");
    if (!handler) return answer(false, handler.error().reply().json);
    // Ids start at 1 and only grow, so the first listen answers "1"; page_replaced does not reset
    // the counter, so ids are never reused.
    const std::uint64_t id = next_event_id_++;
    subscriptions_.push_back({std::move(*event), *handler, id});
    return answer(true, std::to_string(id));
  }
  if (command == "unlisten") {
    auto id = integer_argument(arguments, "eventId");
    if (!id) return answer(false, id.error().reply().json);
    // Both the event name and the id must match; an unknown id still answers null.
    std::erase_if(subscriptions_, [&](const Subscription& s) {
      return s.event == *event && static_cast<std::int64_t>(s.id) == *id;
    });
    return answer(true, "null");
  }
  // emit and emit_to: one web view, so every listener of the event hears it.
  std::string payload = "null";
  if (const auto it = args.find("payload"); it != args.end()) {
    // Serialised compactly, with invalid UTF-8 replaced instead of throwing; a call without
    // "payload" sends "null".
    payload = it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  // Delivered synchronously here, before the emitting call is answered.
  deliver(*event, payload);
  answer(true, "null");
}

void Bridge::deliver(const std::string& event, const std::string& payload_json) {
  // Nothing is delivered while the view shows a page off the application origin, even if
  // subscriptions remain.
  if (view_ == nullptr || !own_page()) return;
  for (const Subscription& subscription : subscriptions_) {
    if (subscription.event != event) continue;
    const std::string script = event_delivery_script(subscription.handler, event, subscription.id, payload_json);
    // One evaluation per matching listener; results are not collected.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

void Bridge::page_replaced() { subscriptions_.clear(); }

void Bridge::open_dialog(const nlohmann::json& args, PageAnswer answer) {
  auto options = read_dialog_options(args);
  if (!options) return reject_text(answer, options.error());
  // multiple is captured because options does not outlive this call. A cancelled dialog answers
  // null, a single choice a path string, several choices an array.
  const bool multiple = options->multiple;
  show_open_dialog(window_, *options,
                   [multiple, answer = std::move(answer)](std::vector<std::string> paths) mutable {
                     if (paths.empty()) return answer(true, "null");
                     if (!multiple) return answer(true, json_string(paths.front()));
                     answer(true, encode_text_array(paths));
                   });
}

void Bridge::open_url(const nlohmann::json& args, PageAnswer answer) {
  const InvokeArgs invoke_args{args};
  const Arguments arguments("open_url", invoke_args);
  auto url = arguments.text("url");
  if (!url) return answer(false, url.error().reply().json);
  // An explicit "with" is refused, but null is treated as absent.
  if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
    return reject_text(answer, "opening with a named program is not supported");
  }
  // The URL must pass the opener grant before the system handler is asked; its outcome arrives
  // later through the callback.
  if (auto allowed = context_.permissions.check_open_url(*url); !allowed) return reject_text(answer, allowed.error());
  open_with_system_handler(*url, [answer = std::move(answer)](std::expected<void, std::string> opened) mutable {
    if (opened) return answer(true, "null");
    answer(false, json_string(opened.error()));
  });
}

}  // namespace quillmere::shell
