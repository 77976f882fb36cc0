#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

#include "shell/gtk/main_thread.hpp"

namespace {

// With no loop running, nothing owns the main context: a job posted from a worker must still
// wait for the main thread instead of running on the worker.
TEST(PostToMain, RunsOnTheMainThreadEvenWhenNoLoopRuns) {
  const std::thread::id main_thread = std::this_thread::get_id();
  bool ran = false;
  std::thread::id ran_on;
  std::thread worker([&] {
    quillmere::shell::post_to_main([&] {
      ran = true;
      ran_on = std::this_thread::get_id();
    });
  });
  worker.join();
  EXPECT_FALSE(ran);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, main_thread);
}

}  // namespace
