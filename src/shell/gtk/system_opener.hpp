#pragma once

#include <expected>
#include <functional>
#include <string>

namespace quillmere::shell {

// Opens `url` with the desktop's default handler for its scheme through GIO (never through a
// shell). `done` runs on the main thread with nothing or the failure text.
void open_with_system_handler(const std::string& url,
                              std::move_only_function<void(std::expected<void, std::string>)> done);

}  // namespace quillmere::shell
