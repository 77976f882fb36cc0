#pragma once

#include <string>

namespace quillmere::testing {

// Asks the top-level window titled `title` on $DISPLAY to close, as the window manager does
// for its close button (WM_DELETE_WINDOW). False when no such window was found.
bool request_window_close(const std::string& title);

}  // namespace quillmere::testing
