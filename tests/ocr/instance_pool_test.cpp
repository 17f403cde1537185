/*
 * Checks a pool that lends an instance to a callback for the length of one call, makes further
 * instances through a factory up to its capacity, and drops one whose callback throws. Instances
 * carry the number of the attempt that made them, with 0 for the one handed in at the start, so a
 * returned id tells whether the pool reused an instance or made a new one.
 */
#include "ocr/instance_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mervane::ocr {
namespace {

struct Instance {
  int id;
  std::atomic<bool> busy{false};
};

// A pool whose instances are numbered in the order they are made; `made` counts the attempts.
struct Fixture {
  std::atomic<int> made{0};
  std::atomic<bool> refuse{false};

  // The factory captures `this`, so the fixture must outlive the pool; the tests declare it first
  // for that reason.
  InstancePool<Instance> pool(std::size_t capacity, bool with_first = true) {
    return InstancePool<Instance>(
        with_first ? std::make_unique<Instance>(0) : nullptr,
        [this]() -> std::unique_ptr<Instance> {
          // The attempt is counted before the refusal, so a refused one uses up its number too.
          const int id = ++made;
          if (refuse) return nullptr;
          return std::make_unique<Instance>(id);
        },
        capacity);
  }
};

TEST(InstancePool, OneCallerAtATimeKeepsUsingTheFirstInstance) {
  Fixture f;
  auto pool = f.pool(4);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.with([](Instance& s) { return s.id; }), 0);
  EXPECT_EQ(f.made, 0);
  EXPECT_EQ(pool.size(), 1u);
}

TEST(InstancePool, ConcurrentCallersNeverShareAnInstanceNorExceedTheCapacity) {
  // A capacity of 1 forces the eight threads to take turns; 3 lets some overlap while the others
  // wait.
  for (const std::size_t capacity : {1u, 3u}) {
    Fixture f;
    auto pool = f.pool(capacity);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> shared{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
          (void)pool.with([&](Instance& s) {
            // exchange returns the previous value: true means another thread is still inside a
            // call with this instance.
            if (s.busy.exchange(true)) ++shared;
            const int now = ++running;
            // Raises `most` to `now`. A failed exchange reloads `seen`, so the loop ends once
            // another thread has stored a value at least as high.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            --running;
            s.busy = false;
            return 0;
          });
        }
      });
    }
    // Destroying the jthreads joins them, so the counters are final before they are checked.
    threads.clear();
    EXPECT_EQ(shared, 0) << capacity;
    EXPECT_LE(most, static_cast<int>(capacity)) << capacity;
    EXPECT_LE(pool.size(), capacity) << capacity;
  }
}

TEST(InstancePool, AnExceptionDiscardsOnlyThatInstance) {
  Fixture f;
  auto pool = f.pool(2);
  EXPECT_THROW((void)pool.with([](Instance&) -> int { throw std::runtime_error("run failed"); }),
               std::runtime_error);
  // The discarded instance no longer counts towards the capacity, which leaves room for a new one.
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(pool.with([](Instance& s) { return s.id; }), 1);  // a fresh one
  EXPECT_EQ(pool.size(), 1u);
}

TEST(InstancePool, AnInstanceThatCannotBeMadeLeavesTheCallersToTheOnesThatExist) {
  Fixture f;
  f.refuse = true;
  auto pool = f.pool(4);
  std::vector<std::jthread> threads;
  std::atomic<int> read_by_first{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      const auto id = pool.with([](Instance& s) {
        // Holding the instance for a while makes the calls overlap, so the pool has reason to try
        // the refusing factory.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return s.id;
      });
      if (id == 0) ++read_by_first;
    });
  }
  threads.clear();
  EXPECT_EQ(read_by_first, 4);
  EXPECT_EQ(pool.size(), 1u);
}

TEST(InstancePool, WithoutAnyInstanceACallFailsAndTheNextTriesAgain) {
  Fixture f;
  f.refuse = true;
  auto pool = f.pool(2, false);
  const auto refused = pool.with([](Instance& s) { return s.id; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no instance could be made");
  f.refuse = false;
  // The refused call took number 1, so the retry gets 2.
  EXPECT_EQ(pool.with([](Instance& s) { return s.id; }), 2);
}

}  // namespace
}  // namespace mervane::ocr
