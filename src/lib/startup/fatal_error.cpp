/*
 * Reports a fatal error through one process-wide hook, guarded by a mutex, and then ends the
 * process.
 */
#include "lib/startup/fatal_error.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace mervane::startup {
namespace {

std::mutex& hook_mutex() {
  static std::mutex mutex;
  return mutex;
}

FatalErrorHook& current_hook() {
  static FatalErrorHook hook = [](const FatalError& error) {
    std::fprintf(stderr, "fatal error at %s:%u:%u:\n%s\n", error.location.file_name(),
                 static_cast<unsigned>(error.location.line()),
                 static_cast<unsigned>(error.location.column()), error.message.c_str());
  };
  return hook;
}

}  // namespace

void set_fatal_error_hook(FatalErrorHook hook) {
  std::lock_guard lock(hook_mutex());
  current_hook() = std::move(hook);
}

void fatal_error(std::string_view message, std::source_location location) {
  // The hook is copied under the lock but runs outside it, so a hook that itself calls
  // set_fatal_error_hook does not deadlock.
  FatalErrorHook hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = current_hook();
  }
  // Calling an empty std::function would throw, so a cleared hook is skipped.
  if (hook) hook(FatalError{std::string(message), location});
  // _Exit runs no destructors or exit handlers and need not flush streams, so buffered output is
  // written out first.
  std::fflush(stdout);
  std::_Exit(kExitFatal);
}

}  // namespace mervane::startup
