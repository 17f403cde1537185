/*
 * Checks process replacement from a forked child, so that the test runner itself survives, along
 * with the error for a missing program and the process's own arguments.
 */
#include "updater/restart.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mervane::updater {
namespace {

TEST(Restart, ReplacesTheProcessWithTheGivenProgramAndArguments) {
  const pid_t child = fork();
  if (child == 0) {
    restart_process("/bin/sh", {"sh", "-c", "exit 7"});
    // Reached only if restart_process returns; status 1 then differs from the expected 7, and
    // _exit skips the exit handlers copied from the parent.
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(Restart, AMissingProgramIsAnError) {
  const auto result = restart_process("/nonexistent/mervane", {"mervane"});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("(os error 2)"), std::string::npos);
}

TEST(Restart, StartupArgumentsAreThoseOfThisProcess) {
  const auto arguments = startup_arguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_NE(arguments[0].find("mervane_updater_tests"), std::string::npos);
}

}  // namespace
}  // namespace mervane::updater
