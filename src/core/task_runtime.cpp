#include "core/task_runtime.hpp"

#include <cstdio>
#include <thread>

#include "core/exception_text.hpp"

namespace quillmere {
namespace {
constexpr std::size_t kMaxBlocking = 512;
}  // namespace

TaskRuntime::TaskRuntime() : blocking_("qm-blocking", kMaxBlocking), workers_("qm-worker", kMaxWorkers) {}

void TaskRuntime::spawn(std::move_only_function<void()> task) {
  workers_.submit([task = std::move(task)]() mutable {
    try {
      task();
    } catch (...) {
      // Last line of defence: tasks settle their own failures. Nothing unwinds out of a worker.
      std::fprintf(stderr, "quillmere: a task failed: %s\n", exception_text(std::current_exception()).c_str());
    }
  });
}

void TaskRuntime::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::string TaskRuntime::join_failure_text(std::exception_ptr error) {
  return "task panicked: " + exception_text(error);
}

}  // namespace quillmere
