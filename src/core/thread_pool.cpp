#include "core/thread_pool.hpp"

#include <pthread.h>

namespace quillmere {

ThreadPool::ThreadPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(max_threads == 0 ? 1 : max_threads) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ThreadPool::submit(std::move_only_function<void()> job) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(job));
  // Each idle thread claims one queued job; jobs beyond that need a thread of their own.
  if (queue_.size() > idle_ && threads_.size() < max_threads_) {
    try {
      threads_.emplace_back([this] { worker_loop(); });
    } catch (...) {
      // No thread to be had: the running ones take the job in turn; with none, it is refused.
      if (!threads_.empty()) return;
      std::move_only_function<void()> refused = std::move(queue_.back());
      queue_.pop_back();
      lock.unlock();  // the refused job is released outside the lock
      throw;
    }
    pthread_setname_np(threads_.back().native_handle(), name_.substr(0, 15).c_str());
  } else {
    lock.unlock();
    wake_.notify_one();
  }
}

std::size_t ThreadPool::idle_threads() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

void ThreadPool::worker_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping and drained
    std::move_only_function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
  }
}

}  // namespace quillmere
