#include "crash/panic.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "log/log.hpp"

namespace mervane::crash {
namespace {

void stderr_hook(const PanicInfo& info) {
  const std::string text = panic_description(info);
  std::fprintf(stderr, "%s\n", text.c_str());
}

std::atomic<PanicHook> current_hook{&stderr_hook};

[[noreturn]] void end_process() {
  std::fflush(nullptr);
  // _Exit rather than exit: the error may come from any thread while others still run, and
  // static destructors racing them would only add a second failure.
  std::_Exit(kExitFatal);
}

[[noreturn]] void on_terminate() {
  std::string message = "uncaught exception";
  if (auto error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
  } else {
    message = "terminate called without an active exception";
  }
  // Where the exception was thrown is not known any more; the description keeps its shape.
  current_hook.load()(PanicInfo{"<unknown>", 0, 0, message});
  end_process();
}

}  // namespace

std::string panic_description(const PanicInfo& info) {
  std::string text = "panicked at " + std::string(info.file) + ":" + std::to_string(info.line) +
                     ":" + std::to_string(info.column);
  if (info.message) text += ":\n" + std::string(*info.message);
  return text;
}

void log_panic(const PanicInfo& info) {
  if (!log::enabled()) return;
  log::error("app_lib", "[PANIC] " + panic_description(info));
}

PanicHook set_panic_hook(PanicHook hook) {
  std::set_terminate(&on_terminate);
  return current_hook.exchange(hook);
}

void fatal_error(std::string_view message, std::source_location where) {
  current_hook.load()(PanicInfo{where.file_name(), where.line(), where.column(), message});
  end_process();
}

}  // namespace mervane::crash
