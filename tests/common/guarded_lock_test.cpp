/*
 * Checks that an exception thrown inside the callback reaches the caller and leaves the lock
 * poisoned.
 */
#include "common/guarded_lock.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mervane::common {
namespace {

TEST(GuardedLock, AFailedHolderMakesTheLockUnusable) {
  GuardedLock<int> lock(1);
  EXPECT_EQ(lock.with([](int& v) { return ++v; }), 2);
  EXPECT_THROW(lock.with([](int&) -> int { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_TRUE(lock.poisoned());
  // The callback's value is withheld although the 2 from the first call was stored before the
  // failure.
  auto later = lock.with([](int& v) { return v; });
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace mervane::common
