// The text of an operating-system error as users see it: the system's message followed by
// " (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace mervane::platform {

inline std::string os_error_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

inline std::string os_error_text(const std::error_code& code) {
  return os_error_text(code.value());
}

}  // namespace mervane::platform
