// A mutex that remembers when a holder failed abnormally (an exception left the guarded work).
// From then on the guarded state may be half-changed, so the lock refuses every later holder and
// callers take their fallback instead of trusting that state.
#pragma once

#include <expected>
#include <mutex>
#include <string>
#include <utility>

namespace mervane::common {

inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

template <typename T>
class GuardedLock {
 public:
  explicit GuardedLock(T value) : value_(std::move(value)) {}

  // Runs `work(value)` under the lock and returns its result, or the lock's error text when an
  // earlier holder failed. An exception from `work` marks the lock unusable and travels on.
  template <typename Work>
  auto with(Work&& work) -> std::expected<decltype(work(std::declval<T&>())), std::string> {
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::unexpected(std::string(kPoisonedLockText));
    try {
      return work(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  bool poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace mervane::common
