#include "core/worker_pool.hpp"

#include <pthread.h>

#include <algorithm>

namespace quillmere {

struct WorkerPool::Job {
  const std::function<void()>* work;
  unsigned wanted;   // helpers it may still take
  unsigned running;  // helpers inside work()
  std::condition_variable finished;
};

WorkerPool::WorkerPool(unsigned helpers) : helpers_(helpers) {}

void WorkerPool::start_threads() {
  threads_.reserve(helpers_);
  try {
    for (unsigned i = 0; i < helpers_; ++i) {
      threads_.emplace_back([this] { helper_loop(); });
      pthread_setname_np(threads_.back().native_handle(), "quillmere-loop");
    }
  } catch (...) {
    // No more threads to be had: the pool works with the ones started.
  }
  helpers_ = static_cast<unsigned>(threads_.size());
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::share(unsigned helpers, const std::function<void()>& work) {
  Job job{&work, helpers, 0, {}};
  std::unique_lock lock(mutex_);
  if (!started_ && helpers != 0) {
    started_ = true;
    start_threads();
  }
  const bool offered = helpers != 0 && !threads_.empty();
  if (offered) open_.push_back(&job);
  const std::size_t woken = offered ? std::min<std::size_t>(helpers, idle_) : 0;
  lock.unlock();
  for (std::size_t i = 0; i < woken; ++i) wake_.notify_one();

  work();

  lock.lock();
  // Closed to late helpers first, then every helper that joined is waited for.
  if (offered) std::erase(open_, &job);
  job.finished.wait(lock, [&] { return job.running == 0; });
}

void WorkerPool::helper_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !open_.empty(); });
    --idle_;
    if (stopping_) return;
    Job& job = *open_.front();
    if (--job.wanted == 0) open_.erase(open_.begin());
    ++job.running;
    lock.unlock();
    (*job.work)();
    lock.lock();
    // Notified under the lock: the caller may end the job as soon as it sees no helper left.
    if (--job.running == 0) job.finished.notify_one();
  }
}

}  // namespace quillmere
