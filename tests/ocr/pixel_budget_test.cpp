#include "ocr/pixel_budget.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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

TEST(PixelBudget, AKeptPartGivesTheRestBack) {
  PixelBudget budget(100);
  auto image = budget.reserve(80);
  image.keep(90);  // more than it holds: nothing changes
  image.keep(30);
  // 30 + 70 fit; had the share stayed at 80 this would wait for it.
  auto waiting = std::async(std::launch::async, [&] { return budget.reserve(70); });
  if (waiting.wait_for(30s) != std::future_status::ready) {
    image.release();  // lets the waiting request end before the test fails
    FAIL() << "the part beyond what is kept was not given back";
  }
  auto lines = waiting.get();

  // Only what is kept comes back at the end. Had all 80 come back, the count would wrap below
  // zero and this request, which needs the budget empty, would wait for ever.
  image.release();
  lines.release();
  auto alone = budget.reserve(1000);
}

}  // namespace
}  // namespace mervane::ocr
