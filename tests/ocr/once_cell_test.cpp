/*
 * Checks that a cell keeps the first value stored in it and gives every later caller of set that
 * same value.
 */
#include "ocr/once_cell.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace mervane::ocr {
namespace {

// Counts the living Counted objects: eight are built, so 1 after the joins means seven were
// destroyed.
std::atomic<int> alive{0};

struct Counted {
  int id;
  explicit Counted(int i) : id(i) { ++alive; }
  ~Counted() { --alive; }
};

TEST(OnceCell, RacingCreatorsLeaveExactlyOneValue) {
  OnceCell<Counted> cell;
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<Counted*> kept(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      auto candidate = std::make_unique<Counted>(i);  // built outside the cell, like a session
      // Holds each thread until all eight candidates exist, so that the calls to set really
      // compete.
      start.arrive_and_wait();
      kept[i] = cell.set(std::move(candidate));
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(alive.load(), 1);  // every loser was discarded
  for (Counted* value : kept) EXPECT_EQ(value, cell.get());
  // The cell hands out a bare pointer and the test frees it.
  delete cell.get();
}

TEST(OnceCell, StaysEmptyUntilSomethingIsStored) {
  OnceCell<int> cell;
  EXPECT_EQ(cell.get(), nullptr);
  int* first = cell.set(std::make_unique<int>(1));
  EXPECT_EQ(*cell.set(std::make_unique<int>(2)), 1);
  EXPECT_EQ(cell.get(), first);
  delete first;
}

}  // namespace
}  // namespace mervane::ocr
