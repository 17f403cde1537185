// Fatal internal errors: the process cannot go on. The installed hook describes the error (the
// crash-report library installs `log_panic` there at start-up); then the process ends with 101.
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace mervane::startup {

inline constexpr int kExitFatal = 101;

struct FatalError {
  std::string message;
  std::source_location location;
};

using FatalErrorHook = std::function<void(const FatalError& error)>;

// Replaces the hook (the default writes one line to standard error).
void set_fatal_error_hook(FatalErrorHook hook);

[[noreturn]] void fatal_error(std::string_view message,
                              std::source_location location = std::source_location::current());

}  // namespace mervane::startup
