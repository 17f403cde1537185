// Crashes on purpose, the way the capture test asks (first argument), after starting crash
// capture like the application does. Prints "reporter <pid>" once the reporter is connected.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "crash/crash.hpp"

namespace {

mervane::crash::Settings test_settings() {
  mervane::crash::Settings settings{"", mervane::crash::init_release_name(), {}};
  if (const char* dsn = std::getenv("MERVANE_TEST_DSN")) settings.dsn = dsn;
  if (const char* ca = std::getenv("MERVANE_TEST_CA_FILE")) settings.ca_file = ca;
  return settings;
}

}  // namespace

extern "C" {
__attribute__((noinline)) void crash_by_segfault() {
  volatile int* nowhere = nullptr;
  *nowhere = 42;
}

__attribute__((noinline)) void crash_by_abort() {
  std::abort();
}

// A breakpoint left in the code: the trap resumes after the instruction instead of faulting again.
__attribute__((noinline)) void crash_by_trap() {
  __asm__ volatile("int3");
}

__attribute__((noinline)) void crash_on_thread() {
  mervane::crash::protect_this_thread();
  crash_by_segfault();
}

// A handler the program had before crash capture started: it must still get the signal.
void earlier_handler(int) {
  _exit(7);
}

volatile int stop_depth = -1;  // never reached; keeps the compiler from calling this endless

__attribute__((noinline)) int overflow_stack(int depth) {
  volatile char ballast[4096];
  ballast[0] = static_cast<char>(depth);
  if (depth == stop_depth) return 0;
  return overflow_stack(depth + 1) + ballast[0];
}
}

int main(int argc, char** argv) {
  using namespace mervane::crash;
  if (auto code = maybe_run_reporter(argc, argv, test_settings())) return *code;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode.starts_with("chained-")) {
    mode = mode.substr(8);
    struct sigaction action {};
    action.sa_handler = &earlier_handler;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGABRT, &action, nullptr);
  }

  auto client = Client::create(test_settings());
  if (!client) fatal_error(client.error());
  set_current_client(*client);
  const ReporterHandle reporter = start(**client);
  set_panic_hook(&log_panic);
  std::printf("reporter %d %s\n", reporter.pid, reporter.connected ? "connected" : "unconnected");
  std::fflush(stdout);

  for (int i = 0; i < 3; ++i)
    breadcrumb_command(
        client->get(),
        {{"breadcrumb", {{"category", "console"}, {"message", "crumb " + std::to_string(i)}}}});

  if (mode == "segfault") crash_by_segfault();
  if (mode == "abort") crash_by_abort();
  if (mode == "trap") crash_by_trap();
  if (mode == "thread") std::thread(crash_on_thread).join();
  if (mode == "overflow") return overflow_stack(0);
  if (mode == "reporter-gone") {
    kill(reporter.pid, SIGKILL);
    usleep(300 * 1000);
    crash_by_segfault();
  }
  if (mode == "quiet") {
    usleep(500 * 1000);
    return 0;
  }
  return 3;
}
