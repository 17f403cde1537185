// How many decoded pixels the OCR engine holds at once, across every thread that recognises an
// image. A batch decodes its images on every core; without a bound, a handful of large crops
// decoded together would hold gigabytes, while small crops must never wait for each other.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mervane::ocr {

class PixelBudget {
 public:
  explicit PixelBudget(std::uint64_t capacity) : capacity_(capacity) {}

  // A share of the budget, given back when the lease ends.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept : budget_(other.budget_), pixels_(other.pixels_) {
      other.budget_ = nullptr;
    }
    Lease& operator=(Lease&& other) noexcept;
    ~Lease() { release(); }
    void release();
    // Gives back all of the share beyond `pixels` (nothing when it holds no more than that): what
    // is left of an image once the part still needed has been cut out of it.
    void keep(std::uint64_t pixels);

   private:
    friend class PixelBudget;
    Lease(PixelBudget* budget, std::uint64_t pixels) : budget_(budget), pixels_(pixels) {}
    PixelBudget* budget_ = nullptr;
    std::uint64_t pixels_ = 0;
  };

  // Waits until `pixels` fit beside the shares others hold. A request larger than the whole
  // budget is granted once nobody else holds a share, so it waits but is never refused.
  Lease reserve(std::uint64_t pixels);

 private:
  void give_back(std::uint64_t pixels);

  std::mutex mutex_;
  std::condition_variable freed_;
  const std::uint64_t capacity_;
  std::uint64_t in_use_ = 0;
};

}  // namespace mervane::ocr
