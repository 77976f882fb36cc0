#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillmere {

// A pool that starts a new thread whenever a job arrives and every idle thread already has a
// queued job to take, up to a cap; jobs beyond the cap wait in order. Threads are joined when
// the pool is destroyed, after the queue has drained.
class ThreadPool {
 public:
  ThreadPool(std::string name, std::size_t max_threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues the job. When no new thread can be started, the running threads take it in turn;
  // with no thread at all, the job is dropped and the system's error is thrown. A job must
  // not throw.
  void submit(std::move_only_function<void()> job);

  // Threads waiting for a job now.
  std::size_t idle_threads() const;

 private:
  void worker_loop();

  std::string name_;
  std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::move_only_function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace quillmere
