#include "core/task_runtime.hpp"

#include <thread>

namespace quillmere {
namespace {
constexpr std::size_t kMaxWorkers = 64;
constexpr std::size_t kMaxBlocking = 512;
}  // namespace

TaskRuntime::TaskRuntime() : blocking_("qm-blocking", kMaxBlocking), workers_("qm-worker", kMaxWorkers) {}

void TaskRuntime::spawn(std::move_only_function<void()> task) {
  workers_.submit([task = std::move(task)]() mutable {
    try {
      task();
    } catch (...) {
      // The task's own responder settles its call when it is destroyed during unwinding.
    }
  });
}

void TaskRuntime::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::string TaskRuntime::join_failure_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return "task panicked: out of memory";
  } catch (const std::exception& e) {
    return std::string("task panicked: ") + e.what();
  } catch (...) {
    return "task panicked";
  }
}

}  // namespace quillmere
