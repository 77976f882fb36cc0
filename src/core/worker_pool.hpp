#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmere {

// Helper threads kept asleep between parallel loops, so that a loop costs a wake-up rather
// than thread starts. Owned by whoever runs a batch of work (a publish, a tool run) and lent
// to the loops through Threads::pool; the threads are joined when the pool is destroyed, which
// must not happen while a loop is using it.
class WorkerPool {
 public:
  // Up to `helpers` threads (fewer when the system refuses more), started by the first loop
  // that wants them.
  explicit WorkerPool(unsigned helpers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `work` on the calling thread and, at the same time, on up to `helpers` pool threads
  // that are free now or free up before the caller's own run returns; returns once every run
  // has returned. The caller never waits for a thread that has not started a run, so nested
  // and concurrent calls cannot deadlock. `work` must not throw.
  void share(unsigned helpers, const std::function<void()>& work);

 private:
  struct Job;

  void start_threads();
  void helper_loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job*> open_;  // jobs still taking helpers, oldest first
  std::size_t idle_ = 0;
  unsigned helpers_;  // threads to start, then the number started
  bool started_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quillmere
