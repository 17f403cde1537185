/*
 * Starts real programs through ChildProcess and checks what the parent gets back from them,
 * including the start error and the kill at the time limit. Whether a process still runs is read
 * from /proc by its id, because some of the processes judged here are not children of the test and
 * cannot be waited for. The end of such a process is polled for against a deadline, since it comes
 * at no fixed moment.
 */
#include "platform/child_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/unique_fd.hpp"

namespace mervane::platform {
namespace {

// Whether `pid` still runs: a zombie waiting for its new parent to collect it does not.
bool runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  // A failed read means that the process is gone. Splitting at white space relies on a program
  // name without spaces, as sh and sleep have.
  if (!(stat >> pid_field >> name >> state)) return false;
  return state != "Z" && state != "X";
}

TEST(ChildProcess, CollectsOutputErrorAndExitCode) {
  // cat ends when its input reaches end of file, so reaching exit 3 also shows that the input was
  // closed after sending.
  auto child = ChildProcess::start("/bin/sh", {"-c", "cat; echo oops >&2; exit 3"});
  ASSERT_TRUE(child) << child.error();
  child->send_input("from the parent");
  auto ended = child->wait_with_output(std::chrono::seconds(20));
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_EQ(ended->exit_code, 3);
  EXPECT_FALSE(ended->timed_out);
  EXPECT_EQ(ended->out, "from the parent");
  EXPECT_EQ(ended->err, "oops\n");
}

TEST(ChildProcess, AProgramThatCannotRunFailsToStart) {
  auto child = ChildProcess::start("/nonexistent/tool", {});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(), "No such file or directory (os error 2)");
}

TEST(ChildProcess, PastTheTimeLimitTheChildAndWhatItStartedAreKilled) {
  // The shell's own child keeps the output pipe open: the wait must not hang on it.
  auto child = ChildProcess::start("/bin/sh", {"-c", "sleep 30 & echo $!; wait"});
  ASSERT_TRUE(child);
  const pid_t shell = child->pid();
  const auto start = std::chrono::steady_clock::now();
  auto ended = child->wait_with_output(std::chrono::milliseconds(1500));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->timed_out);
  ASSERT_FALSE(ended->out.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The shell must be gone as soon as the wait returns, hence no polling here, unlike for the
  // sleeper below.
  EXPECT_FALSE(runs(shell));
  // The first line of output is the id the shell printed from $!; stoi stops at the newline.
  const pid_t sleeper = std::stoi(ended->out);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (runs(sleeper) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(runs(sleeper));
}

TEST(ChildProcess, EndsWithTheProcessThatStartedIt) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd report_read(ends[0]), report_write(ends[1]);
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    // The stand-in for the application: starts a long-running tool, then is killed.
    auto child = ChildProcess::start("/bin/sleep", {"30"});
    // A failed start is reported as -1, which the parent's check for a positive id catches.
    const pid_t pid = child ? child->pid() : -1;
    [[maybe_unused]] auto written = ::write(report_write.get(), &pid, sizeof pid);
    ::pause();
    ::_exit(0);
  }
  // With the parent's own write end closed, the read below returns 0 instead of blocking if the
  // forked process dies before reporting.
  report_write.reset();
  pid_t tool = -1;
  ASSERT_EQ(::read(report_read.get(), &tool, sizeof tool), static_cast<ssize_t>(sizeof tool));
  report_read.reset();
  ASSERT_GT(tool, 0);
  // Seen running before the kill, so its later absence can be put down to the death of its
  // starter.
  EXPECT_TRUE(runs(tool));

  ::kill(parent, SIGKILL);
  ::waitpid(parent, nullptr, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (runs(tool) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(runs(tool));
  if (runs(tool)) ::kill(tool, SIGKILL);
}

}  // namespace
}  // namespace mervane::platform
