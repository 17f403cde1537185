// Collects the lines written while it lives; for tests that check what was logged.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "log/log.hpp"

namespace mervane::log {

class Capture {
 public:
  Capture()
      : id_(add_sink([this](const std::string& line) {
          std::lock_guard lock(mutex_);
          lines_.push_back(line);
        })) {}
  ~Capture() { remove_sink(id_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines with their "[date][time]" prefix cut off, e.g. "[app_lib][INFO] message".
  std::vector<std::string> records() const {
    std::vector<std::string> out;
    for (const auto& line : lines()) out.push_back(line.substr(22));
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  int id_;
};

}  // namespace mervane::log
