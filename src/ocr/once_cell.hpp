// A process-wide slot filled at most once. Creation happens outside the cell, so several threads
// may build a value at the same time; the first one stored stays and later ones are discarded.
// A failed creation stores nothing, so the next caller tries again. Stored values are never freed:
// they live until the process ends, past the destructors of other statics that they may use.
#pragma once

#include <atomic>
#include <memory>

namespace mervane::ocr {

template <typename T>
class OnceCell {
 public:
  // The stored value, or null while the cell is empty.
  T* get() const { return value_.load(std::memory_order_acquire); }

  // Stores `candidate` unless a value is already there; returns the value that stays.
  T* set(std::unique_ptr<T> candidate) {
    T* expected = nullptr;
    if (value_.compare_exchange_strong(expected, candidate.get(), std::memory_order_acq_rel)) {
      return candidate.release();
    }
    return expected;  // the loser's candidate is destroyed here
  }

 private:
  std::atomic<T*> value_{nullptr};
};

}  // namespace mervane::ocr
