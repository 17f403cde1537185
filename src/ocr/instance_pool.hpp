// Instances of one costly object (an inference session) shared by callers on several threads: a
// caller takes an idle instance, makes one more while fewer than the capacity exist, or waits for
// one to come back. An instance is made only when every one made so far is busy, so a process that
// reads one image at a time holds one, and a batch on the worker pool holds about one per worker.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mervane::ocr {

template <typename T>
class InstancePool {
 public:
  // `make` builds one more instance, or null when it cannot; the pool then stops growing and
  // callers wait for the instances it has.
  InstancePool(std::unique_ptr<T> first, std::function<std::unique_ptr<T>()> make,
               std::size_t capacity)
      : make_(std::move(make)), capacity_(capacity < 1 ? 1 : capacity) {
    if (first) {
      idle_.push_back(std::move(first));
      made_ = 1;
    }
  }

  // Runs `work(instance)` on an instance no other caller uses meanwhile and returns its result, or
  // an error text when no instance exists and none can be made. An exception from `work` discards
  // that instance, whose state is then unknown, and travels on; the next caller may make a fresh
  // one.
  template <typename Work>
  auto with(Work&& work) -> std::expected<decltype(work(std::declval<T&>())), std::string> {
    std::unique_ptr<T> instance = take();
    if (!instance) return std::unexpected(std::string(kNoInstanceText));
    struct Return {
      InstancePool& pool;
      std::unique_ptr<T>& instance;
      int exceptions = std::uncaught_exceptions();
      ~Return() { pool.give_back(std::move(instance), std::uncaught_exceptions() > exceptions); }
    } give_back_on_exit{*this, instance};
    return work(*instance);
  }

  // How many instances exist, idle or in use.
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return made_;
  }

  static constexpr const char* kNoInstanceText = "no instance could be made";

 private:
  std::unique_ptr<T> take() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!idle_.empty()) {
        std::unique_ptr<T> instance = std::move(idle_.back());
        idle_.pop_back();
        return instance;
      }
      if (made_ < capacity_) {
        ++made_;
        lock.unlock();
        std::unique_ptr<T> instance;
        try {
          instance = make_();
        } catch (...) {
          instance = nullptr;
        }
        if (instance) return instance;
        lock.lock();
        --made_;
        // Callers waiting for this instance try again themselves.
        returned_.notify_all();
        if (made_ == 0) return nullptr;
        capacity_ = made_;
        continue;
      }
      returned_.wait(lock);
    }
  }

  // A discarded instance is destroyed after the lock is released; a waiting caller then makes
  // its own.
  void give_back(std::unique_ptr<T> instance, bool discard) {
    {
      std::lock_guard lock(mutex_);
      if (discard) {
        --made_;
      } else {
        idle_.push_back(std::move(instance));
      }
    }
    returned_.notify_one();
  }

  std::function<std::unique_ptr<T>()> make_;
  mutable std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<T>> idle_;
  std::size_t made_ = 0;
  std::size_t capacity_;
};

}  // namespace mervane::ocr
