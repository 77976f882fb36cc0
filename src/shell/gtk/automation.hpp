#pragma once

#include <webkit2/webkit2.h>

#include "shell/config/app_context.hpp"

namespace quillmere::shell {

// Lets a WebDriver (WebKitWebDriver) drive the one web view: the context accepts automation
// sessions, each session is told the application's name and version, and every web view it asks
// for is the window's own view. `view` must have been made with "is-controlled-by-automation".
void accept_automation(WebKitWebContext* context, WebKitWebView* view, const AppContext& app);

}  // namespace quillmere::shell
