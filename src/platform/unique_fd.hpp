// An open file descriptor with one owner, closed when the owner goes: the form in which the rest
// of the code holds descriptors, so that no error path can leak one.
#pragma once

#include <unistd.h>

#include <utility>

namespace mervane::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

  // Closes the descriptor held (its error is lost; use close() where it matters) and takes `fd`.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

  // Closes the descriptor and answers close's result: 0, or -1 with errno set. A file written
  // through the descriptor may report a failed write only here.
  int close() { return ::close(release()); }

 private:
  int fd_ = -1;
};

}  // namespace mervane::platform
