/*
 * Counts the pixels in use under one mutex and makes callers wait until their request fits; leases
 * return their share, whole or in part, through give_back, which wakes the waiters.
 */
#include "ocr/pixel_budget.hpp"

#include <utility>

namespace mervane::ocr {

PixelBudget::Lease& PixelBudget::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    pixels_ = other.pixels_;
  }
  return *this;
}

void PixelBudget::Lease::release() {
  if (budget_ != nullptr) std::exchange(budget_, nullptr)->give_back(pixels_);
}

void PixelBudget::Lease::keep(std::uint64_t pixels) {
  if (budget_ == nullptr || pixels >= pixels_) return;
  budget_->give_back(pixels_ - pixels);
  pixels_ = pixels;
}

PixelBudget::Lease PixelBudget::reserve(std::uint64_t pixels) {
  std::unique_lock lock(mutex_);
  // With a capacity of 100, a request for 40 waits until at most 60 are in use.
  freed_.wait(lock, [&] { return in_use_ == 0 || in_use_ + pixels <= capacity_; });
  in_use_ += pixels;
  return Lease(this, pixels);
}

void PixelBudget::give_back(std::uint64_t pixels) {
  {
    std::lock_guard lock(mutex_);
    in_use_ -= pixels;
  }
  freed_.notify_all();
}

}  // namespace mervane::ocr
