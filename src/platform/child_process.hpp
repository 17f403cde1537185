// Running another program as a child process: arguments as a list (no shell), its standard input
// fed by this process or read from a file, its standard output and error captured through pipes,
// waiting for its end (with a time limit, after which it is killed). A child never outlives this
// process: the kernel kills it when the thread that started it ends, so a program that is killed or
// crashes leaves no tool running behind it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.hpp"

namespace mervane::platform {

// How a child ended: its exit code, or none when a signal ended it.
using ExitCode = std::optional<int>;

struct ChildOptions {
  // A descriptor (a file, a memfd) that the child reads as its standard input, from its start;
  // invalid: a socket that send_input feeds.
  int standard_input = -1;
};

class ChildProcess {
 public:
  // Starts `program` with `arguments` (not including the program itself). The child is killed
  // when the calling thread ends: wait for it on the thread that started it.
  static std::expected<ChildProcess, std::string> start(const std::string& program,
                                                        const std::vector<std::string>& arguments,
                                                        const ChildOptions& options = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // Writes `input` to the child's standard input and closes it. A child that does not read its
  // input is not an error here.
  void send_input(std::string_view input);

  struct Output {
    ExitCode exit_code;
    bool timed_out = false;  // killed because it ran past the time limit
    std::string out;
    std::string err;
  };
  // Collects standard output and standard error until the child ends; past `time_limit` it is
  // killed and collected, and the answer says so.
  std::expected<Output, std::string> wait_with_output(
      std::optional<std::chrono::milliseconds> time_limit = std::nullopt);

  // Kills the child (with whatever it started) and collects it. Failures are ignored. A child
  // still running when the object goes is ended this way too.
  void terminate();

 private:
  ChildProcess(pid_t pid, UniqueFd input, UniqueFd output, UniqueFd error)
      : pid_(pid), input_(std::move(input)), output_(std::move(output)), error_(std::move(error)) {}

  pid_t pid_ = -1;
  bool reaped_ = false;
  UniqueFd input_;
  UniqueFd output_;
  UniqueFd error_;
};

}  // namespace mervane::platform
