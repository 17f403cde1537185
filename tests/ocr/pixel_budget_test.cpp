#include "ocr/pixel_budget.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace mervane::ocr {
namespace {

using namespace std::chrono_literals;

TEST(PixelBudget, SmallSharesNeverWaitLargeOnesTakeTurns) {
  PixelBudget budget(100);
  auto a = budget.reserve(40);
  auto b = budget.reserve(60);  // exactly full: granted at once

  std::atomic<bool> granted = false;
  std::thread waiting([&] {
    auto c = budget.reserve(30);
    granted = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(granted) << "a share beyond the budget was granted";
  a.release();
  waiting.join();
  EXPECT_TRUE(granted);

  // A request larger than the whole budget goes alone, once nobody else holds a share.
  b = PixelBudget::Lease();
  auto alone = budget.reserve(1000);
  alone.release();
  auto after = budget.reserve(100);
}

}  // namespace
}  // namespace mervane::ocr
