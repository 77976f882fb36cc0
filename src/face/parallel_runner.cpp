#include "face/parallel_runner.hpp"

#include <utility>

namespace quillmere::face {

ParallelRunner::ParallelRunner(std::size_t threads) {
  const std::size_t extra = threads > 1 ? threads - 1 : 0;
  workers_.reserve(extra);
  for (std::size_t slot = 1; slot <= extra; ++slot) {
    workers_.emplace_back([this, slot] { worker_loop(slot); });
  }
}

ParallelRunner::~ParallelRunner() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  workers_.clear();  // joins
}

void ParallelRunner::run(std::size_t count, void* context, Trampoline call) {
  {
    std::lock_guard lock(mutex_);
    context_ = context;
    call_ = call;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    ++generation_;
  }
  wake_.notify_all();
  drain(0);
  // Every item has been taken; wait only for the workers still running one. A worker that has
  // not woken up yet finds nothing left and never touches this loop's data.
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ParallelRunner::drain(std::size_t slot) {
  for (;;) {
    const std::size_t item = next_.fetch_add(1, std::memory_order_relaxed);
    if (item >= count_) return;
    try {
      call_(context_, item, slot);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
}

void ParallelRunner::worker_loop(std::size_t slot) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      if (next_.load(std::memory_order_relaxed) >= count_) continue;  // nothing left to take
      ++busy_;
    }
    drain(slot);
    {
      std::lock_guard lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
}

}  // namespace quillmere::face
