#include "core/parallel_for.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(ParallelFor, CoversEveryIndexOnceInRangesOfAtLeastTheChunk) {
  for (const unsigned threads : {1U, 3U, 8U}) {
    std::mutex mutex;
    std::set<std::pair<std::size_t, std::size_t>> ranges;
    parallel_for(100, Threads{threads}, 30, [&](std::size_t begin, std::size_t end) {
      std::lock_guard lock(mutex);
      ranges.emplace(begin, end);
    });
    std::size_t next = 0;
    for (const auto& [begin, end] : ranges) {
      EXPECT_EQ(begin, next);
      EXPECT_GE(end - begin, 30U);
      next = end;
    }
    EXPECT_EQ(next, 100U);
  }
}

TEST(ParallelFor, FreeThreadsTakeTheRangesLeftWhileOneIsBusy) {
  // The first range waits until the others are done; with ranges fixed per thread it would
  // wait out the timeout instead.
  constexpr std::size_t kItems = 64;
  std::mutex mutex;
  std::condition_variable others_done;
  std::size_t done = 0;
  bool waited_out = false;
  parallel_for(kItems, Threads{2}, 1, [&](std::size_t begin, std::size_t end) {
    std::unique_lock lock(mutex);
    if (begin == 0) {
      waited_out = !others_done.wait_for(lock, std::chrono::seconds(20), [&] { return done == kItems - 1; });
      return;
    }
    done += end - begin;
    others_done.notify_all();
  });
  EXPECT_FALSE(waited_out);
}

TEST(ParallelFor, AnExceptionOnAnyThreadReachesTheCallerAfterEveryRange) {
  // Thrown on a helper thread, it must not end the process.
  for (const std::size_t failing : {std::size_t{0}, std::size_t{70}, std::size_t{99}}) {
    std::atomic<std::size_t> covered{0};
    EXPECT_THROW(parallel_for(100, Threads{4}, 1,
                              [&](std::size_t begin, std::size_t end) {
                                covered += end - begin;
                                if (begin <= failing && failing < end) throw std::bad_alloc();
                              }),
                 std::bad_alloc)
        << failing;
    EXPECT_EQ(covered, 100U);
  }
}

TEST(ParallelFor, DefaultThreadCountFollowsTheAffinityMask) {
  // On a thread of its own, pinned to one CPU.
  unsigned pinned = 0;
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(std::max(0, sched_getcpu())), &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    pinned = Threads{}.resolve();
  }).join();
  EXPECT_EQ(pinned, 1U);
  EXPECT_GE(available_cpus(), 1U);
}

}  // namespace
}  // namespace quillmere
