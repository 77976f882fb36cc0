/*
 * Tests Responder, which turns a command's outcome into exactly one call of its settle callback,
 * and TaskRuntime, which runs spawned tasks and blocking jobs. A responder that is abandoned or
 * destroyed without answering rejects with "command <name> ended without an answer", including
 * when the task holding it throws; a moved-from responder stays silent. The TaskRuntime tests
 * check that a second task can run while the first one waits on it, and that blocking jobs report
 * thrown exceptions as "task panicked: …" texts.
 */
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "commands/invoke_call.hpp"
#include "core/task_runtime.hpp"

namespace {

using namespace quillmere;

// Records the last settlement and how many times settle was called, so a double answer shows up as
// a count above 1.
struct Settlement {
  bool ok = false;
  std::string json;
  int count = 0;
};

Responder::Settle recorder(Settlement& s) {
  // Captures s by reference, so each Settlement must outlive the responder it is given to.
  return [&s](bool ok, std::string json) {
    s.ok = ok;
    s.json = std::move(json);
    ++s.count;
  };
}

TEST(Responder, SettlesExactlyOnce) {
  Settlement s;
  {
    Responder r("list_galleries", recorder(s));
    r.resolve("[]");
    // This reject comes after resolve and is ignored, because the first settlement wins.
    r.reject("\"late\"");
  }
  EXPECT_EQ(s.count, 1);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.json, "[]");

  // A moved-from responder never answers; the one it moved into answers once.
  Settlement moved;
  {
    Responder from("list_images", recorder(moved));
    Responder to(std::move(from));
    to.abandon();
  }
  EXPECT_EQ(moved.count, 1);
  EXPECT_FALSE(moved.ok);
  EXPECT_EQ(moved.json, "\"command list_images ended without an answer\"");
}

TEST(Responder, TaskThatThrowsOrForgetsStillSettlesItsCall) {
  Settlement thrown;
  Settlement forgotten;
  {
    // The expectations after this block rely on the runtime's destructor finishing both tasks,
    // which destroys each captured responder.
    TaskRuntime runtime;
    runtime.spawn([r = Responder("fetch_selections", recorder(thrown))]() mutable {
      throw std::runtime_error("boom");
    });
    runtime.spawn([r = Responder("list_galleries", recorder(forgotten))]() mutable {});
  }
  EXPECT_EQ(thrown.count, 1);
  EXPECT_FALSE(thrown.ok);
  EXPECT_EQ(thrown.json, "\"command fetch_selections ended without an answer\"");
  EXPECT_EQ(forgotten.count, 1);
  EXPECT_EQ(forgotten.json, "\"command list_galleries ended without an answer\"");
}

TEST(TaskRuntime, TasksStartedTogetherRunTogetherWithAnIdleWorker) {
  TaskRuntime runtime;
  // Leave exactly one worker idle, then start a task that waits for the one started after it.
  runtime.spawn([] {});
  while (runtime.idle_workers() != 1) std::this_thread::yield();

  std::promise<void> second_ran;
  std::shared_future<void> second = second_ran.get_future().share();
  std::promise<bool> first_saw_second;
  auto outcome = first_saw_second.get_future();
  runtime.spawn([second, &first_saw_second] {
    // Waits up to 30 seconds. If the second task could start only after this one ends, the wait
    // times out and this reports false.
    first_saw_second.set_value(second.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
  });
  runtime.spawn([&second_ran] { second_ran.set_value(); });
  EXPECT_TRUE(outcome.get());
}

TEST(TaskRuntime, BlockingJobsGiveValuesOrTheJoinFailureText) {
  TaskRuntime runtime;
  EXPECT_EQ(runtime.run_blocking([] { return 42; }).value(), 42);
  const auto failed = runtime.run_blocking([]() -> int { throw std::runtime_error("decoder exploded"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "task panicked: decoder exploded");
  // std::bad_alloc is reported as "out of memory" rather than by its what() text.
  const auto oom = runtime.run_blocking([] { throw std::bad_alloc(); });
  EXPECT_EQ(oom.error(), "task panicked: out of memory");
}

}  // namespace
