#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillmere::face {

// A fixed group of worker threads that run the items of one loop at a time; the calling thread
// takes part. Items are independent, so the results never depend on the number of threads.
class ParallelRunner {
 public:
  // `threads` counts the caller; 1 runs everything on the caller.
  explicit ParallelRunner(std::size_t threads);
  ~ParallelRunner();
  ParallelRunner(const ParallelRunner&) = delete;
  ParallelRunner& operator=(const ParallelRunner&) = delete;

  [[nodiscard]] std::size_t threads() const noexcept { return workers_.size() + 1; }

  // Calls fn(item, slot) for item in [0, count); slot < threads() names the calling thread's
  // scratch space. Returns when every item is done; the first exception thrown by an item is
  // rethrown here once the loop has finished.
  template <typename Fn>
  void for_each(std::size_t count, Fn&& fn) {
    if (count == 0) return;
    if (workers_.empty() || count == 1) {
      for (std::size_t i = 0; i < count; ++i) fn(i, std::size_t{0});
      return;
    }
    run(count, &fn, [](void* context, std::size_t item, std::size_t slot) {
      (*static_cast<std::remove_reference_t<Fn>*>(context))(item, slot);
    });
  }

 private:
  using Trampoline = void (*)(void*, std::size_t, std::size_t);

  void run(std::size_t count, void* context, Trampoline call);
  void drain(std::size_t slot);
  void worker_loop(std::size_t slot);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;
  std::size_t busy_ = 0;
  bool stopping_ = false;

  void* context_ = nullptr;
  Trampoline call_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::exception_ptr failure_;

  std::vector<std::jthread> workers_;
};

}  // namespace quillmere::face
