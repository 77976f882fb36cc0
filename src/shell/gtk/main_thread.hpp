#pragma once

#include <functional>

namespace quillmere::shell {

// Runs `job` on the main thread's event loop, from any thread (the main thread included) as
// soon as the loop gets to it; never on the calling thread in passing. Jobs posted after the
// loop has ended never run.
void post_to_main(std::move_only_function<void()> job);

}  // namespace quillmere::shell
