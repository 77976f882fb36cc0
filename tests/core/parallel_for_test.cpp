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
#include <vector>

#include <gtest/gtest.h>

#include "core/worker_pool.hpp"

namespace quillmere {
namespace {

// Each behaviour holds with threads started per call and with helpers from a pool.
class ParallelFor : public testing::TestWithParam<bool> {
 protected:
  Threads threads(unsigned count) { return Threads{count, GetParam() ? &pool_ : nullptr}; }

 private:
  WorkerPool pool_{3};
};

INSTANTIATE_TEST_SUITE_P(PerCallAndPooled, ParallelFor, testing::Bool());

TEST_P(ParallelFor, CoversEveryIndexOnceInRangesOfAtLeastTheChunk) {
  for (const unsigned count : {1U, 3U, 8U}) {
    for (const std::size_t min_chunk : {std::size_t{1}, std::size_t{30}}) {
      std::mutex mutex;
      std::set<std::pair<std::size_t, std::size_t>> ranges;
      parallel_for(100, threads(count), min_chunk, [&](std::size_t begin, std::size_t end) {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(ranges.emplace(begin, end).second);
      });
      std::size_t next = 0;
      for (const auto& [begin, end] : ranges) {
        EXPECT_EQ(begin, next);
        EXPECT_GE(end - begin, min_chunk);
        next = end;
      }
      EXPECT_EQ(next, 100U);
    }
  }
}

TEST_P(ParallelFor, FreeThreadsTakeTheRangesLeftWhileOneIsBusy) {
  // The first range waits until the others are done; with ranges fixed per thread it would
  // wait out the timeout instead.
  constexpr std::size_t kItems = 64;
  std::mutex mutex;
  std::condition_variable others_done;
  std::size_t done = 0;
  bool waited_out = false;
  parallel_for(kItems, threads(2), 1, [&](std::size_t begin, std::size_t end) {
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

TEST_P(ParallelFor, AnExceptionOnAnyThreadReachesTheCallerAfterEveryRange) {
  // Thrown on a helper thread, it must not end the process.
  for (const std::size_t failing : {std::size_t{0}, std::size_t{70}, std::size_t{99}}) {
    std::atomic<std::size_t> covered{0};
    EXPECT_THROW(parallel_for(100, threads(4), 1,
                              [&](std::size_t begin, std::size_t end) {
                                covered += end - begin;
                                if (begin <= failing && failing < end) throw std::bad_alloc();
                              }),
                 std::bad_alloc)
        << failing;
    EXPECT_EQ(covered, 100U);
  }
}

TEST(WorkerPool, ConcurrentAndNestedLoopsSharingOnePoolAllComplete) {
  // More loops at once than the pool has threads, each starting inner loops from its ranges:
  // a caller never waits for a pool thread that is busy elsewhere.
  WorkerPool pool(2);
  constexpr std::size_t kCallers = 4;
  std::atomic<std::size_t> items{0};
  {
    std::vector<std::jthread> callers;
    for (std::size_t c = 0; c < kCallers; ++c) {
      callers.emplace_back([&] {
        for (int round = 0; round < 50; ++round) {
          parallel_for(8, Threads{4, &pool}, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
              parallel_for(10, Threads{3, &pool}, 1, [&](std::size_t b, std::size_t e) { items += e - b; });
            }
          });
        }
      });
    }
  }
  EXPECT_EQ(items, kCallers * 50 * 8 * 10);
}

TEST(WorkerPool, LoopsRunOnlyOnTheCallerAndThePoolThreads) {
  WorkerPool pool(3);
  std::mutex mutex;
  std::set<std::thread::id> seen;
  for (int call = 0; call < 20; ++call) {
    parallel_for(64, Threads{8, &pool}, 1, [&](std::size_t, std::size_t) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      std::lock_guard lock(mutex);
      seen.insert(std::this_thread::get_id());
    });
  }
  EXPECT_LE(seen.size(), 4U);  // helpers started per call would add new threads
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
