/*
 * Lets an automation session take over the application's existing web view. accept_automation
 * enables automation on the context and connects automation_started with a heap-allocated target
 * holding the view, product name and package version. Each started session is given that name and
 * version and answers every create-web-view request with the same view.
 */
#include "shell/gtk/automation.hpp"

#include <memory>
#include <string>

namespace quillmere::shell {
namespace {

struct AutomationTarget {
  WebKitWebView* view;
  std::string name;
  SemanticVersion version;
};

WebKitWebView* hand_over_view(WebKitAutomationSession* /*session*/, gpointer data) {
  return static_cast<AutomationTarget*>(data)->view;
}

void automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session, gpointer data) {
  const auto* target = static_cast<const AutomationTarget*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, target->name.c_str());
  webkit_application_info_set_version(info, target->version.major, target->version.minor, target->version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The target is shared with the session's handler without a destroy notify; it stays owned by
  // the context's automation-started connection.
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_view), data);
}

void free_target(gpointer data, GClosure* /*closure*/) {
  // Runs as the destroy notify of the automation-started connection, so the target is freed when
  // that connection goes away.
  std::unique_ptr<AutomationTarget> owned(static_cast<AutomationTarget*>(data));
}

}  // namespace

void accept_automation(WebKitWebContext* context, WebKitWebView* view, const AppContext& app) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The target lives as long as the context's signal connection.
  auto target = std::make_unique<AutomationTarget>(
      AutomationTarget{view, std::string(app.config.product_name), app.package.version});
  g_signal_connect_data(context, "automation-started", G_CALLBACK(automation_started), target.release(),
                        free_target, GConnectFlags{});
}

}  // namespace quillmere::shell
