#include "crash/panic.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "crash/release_name.hpp"
#include "log/log_capture.hpp"

namespace mervane::crash {
namespace {

TEST(ReleaseName, IsPackageAtVersion) {
  EXPECT_EQ(init_release_name(), "mervane@0.4.0");
}

TEST(LogPanic, WritesOneErrorRecordOnlyWhenLoggingIsOn) {
  const PanicInfo with_text{"src/lib/run.cpp", 12, 5, "invalid value for DSN"};
  log_panic(with_text);  // no logger yet: nothing, and nothing to keep for later
  log::Capture capture;
  log_panic(with_text);
  log_panic(PanicInfo{"src/lib/run.cpp", 3, 1, std::nullopt});
  EXPECT_EQ(capture.records(),
            (std::vector<std::string>{
                "[app_lib][ERROR] [PANIC] panicked at src/lib/run.cpp:12:5:\ninvalid value for DSN",
                "[app_lib][ERROR] [PANIC] panicked at src/lib/run.cpp:3:1"}));
}

// The death tests' children print their log lines to standard error so the parent can see them.
void log_to_stderr() {
  log::add_sink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
}

TEST(FatalError, LogsWhereItWasCalledAndEndsWith101) {
  EXPECT_EXIT(
      {
        set_panic_hook(&log_panic);
        log_to_stderr();
        fatal_error("failed to spawn thread");
      },
      ::testing::ExitedWithCode(101),
      R"(\[PANIC\] panicked at .*panic_test\.cpp:[0-9]+:[0-9]+:
failed to spawn thread)");
}

TEST(FatalError, BeforeLoggingIsOnItLeavesNoTrace) {
  EXPECT_EXIT(
      {
        set_panic_hook(&log_panic);
        fatal_error("invalid value for DSN");
      },
      ::testing::ExitedWithCode(101), "^$");
}

TEST(FatalError, UncaughtExceptionGoesThroughTheHook) {
  EXPECT_EXIT(
      {
        set_panic_hook(&log_panic);
        log_to_stderr();
        // A thread of its own: the death test itself would catch it on this one.
        std::thread([] { throw std::runtime_error("nobody caught me"); }).join();
      },
      ::testing::ExitedWithCode(101), R"(\[PANIC\] panicked at <unknown>:0:0:
nobody caught me)");
}

}  // namespace
}  // namespace mervane::crash
