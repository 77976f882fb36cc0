// An exception out of the C++ behind a GLib callback is logged and goes no further.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/system_opener.hpp"

namespace {

using namespace std::chrono_literals;

// Pumps the default main context without blocking until the flag turns true or 30 seconds pass, so
// a lost callback fails the test instead of hanging it.
void iterate_until(const bool& done) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!done && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
}

// The first job throws. The second job only runs if that exception stopped at the job boundary and
// left the dispatching intact.
TEST(CallbackGuard, AThrowingMainThreadJobIsLoggedAndTheNextOneRuns) {
  bool next_ran = false;
  ::testing::internal::CaptureStderr();
  quillmere::shell::post_to_main([] { throw std::runtime_error("job broke"); });
  quillmere::shell::post_to_main([&] { next_ran = true; });
  iterate_until(next_ran);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(next_ran);
  EXPECT_NE(log.find("quillmere: main-thread job failed: job broke"), std::string::npos) << log;
}

TEST(CallbackGuard, AThrowingOpenerAnswerIsLogged) {
  bool answered = false;
  ::testing::internal::CaptureStderr();
  // A scheme with no registered handler, so the opener answers, presumably with an error, and the
  // answer callback then throws inside the GLib callback.
  quillmere::shell::open_with_system_handler("x-no-such-handler:thing", [&](std::expected<void, std::string>) {
    answered = true;
    throw std::runtime_error("answer broke");
  });
  iterate_until(answered);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answered);
  EXPECT_NE(log.find("quillmere: system opener failed: answer broke"), std::string::npos) << log;
}

}  // namespace
