#pragma once

#include <chrono>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <string>
#include <type_traits>

#include "core/thread_pool.hpp"

namespace quillmere {

// The runtime that command tasks run on: worker threads for tasks (which may block on the
// network) and a separate pool for blocking file and image work.
class TaskRuntime {
 public:
  // Tasks running at the same time; later ones wait for a free worker.
  static constexpr std::size_t kMaxWorkers = 64;

  TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Starts a task; the caller keeps no handle. An exception escaping the task is logged and
  // contained here; whatever the task owns (its call's responder) settles during unwinding.
  // Throws only when the task cannot be started at all (no worker thread and none to create).
  void spawn(std::move_only_function<void()> task);

  // Task workers waiting for a task now.
  std::size_t idle_workers() const { return workers_.idle_threads(); }

  // Runs `job` on the blocking pool and waits for its value. A job that throws gives the
  // join failure text instead ("task panicked: ...").
  template <typename F>
  auto run_blocking(F&& job) -> std::expected<std::invoke_result_t<F>, std::string> {
    using R = std::invoke_result_t<F>;
    using Out = std::expected<R, std::string>;
    std::promise<Out> promise;
    std::future<Out> future = promise.get_future();
    blocking_.submit([job = std::forward<F>(job), promise = std::move(promise)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          job();
          promise.set_value(Out{});
        } else {
          promise.set_value(Out{job()});
        }
      } catch (...) {
        promise.set_value(std::unexpected(join_failure_text(std::current_exception())));
      }
    });
    return future.get();
  }

  // The pause between retries; blocks the calling task only.
  static void sleep_for(std::chrono::milliseconds duration);

  static std::string join_failure_text(std::exception_ptr error);

 private:
  // Destroyed first (declared last): workers may still hand jobs to the blocking pool.
  ThreadPool blocking_;
  ThreadPool workers_;
};

}  // namespace quillmere
