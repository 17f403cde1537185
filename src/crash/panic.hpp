// Fatal internal errors. C++ has no panics, so two roads lead here: our own fatal_error() (with the
// place it was called from) and an exception that nobody caught (std::terminate). Both go through
// one process-wide hook and end the process with exit code 101.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace mervane::crash {

// The exit code of a process that a fatal error ended.
inline constexpr int kExitFatal = 101;

struct PanicInfo {
  std::string_view file;
  unsigned line = 0;
  unsigned column = 0;
  std::optional<std::string_view> message;
};

// "panicked at FILE:LINE:COL" and, when there is a message, ":" + line break + message.
std::string panic_description(const PanicInfo& info);

// The application's hook: one error record "[PANIC] " + description when logging is on; nothing at
// all before that (no standard error, no crash report).
void log_panic(const PanicInfo& info);

using PanicHook = void (*)(const PanicInfo&);

// Replaces the process-wide hook (the default writes the description to standard error) and
// routes uncaught exceptions to it. Returns the hook it replaced.
PanicHook set_panic_hook(PanicHook hook);

// Reports a fatal error through the hook and ends the process with exit code 101.
[[noreturn]] void fatal_error(std::string_view message,
                              std::source_location where = std::source_location::current());

}  // namespace mervane::crash
