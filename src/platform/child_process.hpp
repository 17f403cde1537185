// Running another program as a child process: arguments as a list (no shell), its standard input
// fed by this process, its standard output and error captured through pipes, waiting for its end
// or asking without waiting, and ending it.
#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervane::platform {

// How a child ended: its exit code, or none when a signal ended it.
using ExitCode = std::optional<int>;

class ChildProcess {
 public:
  // Starts `program` with `arguments` (not including the program itself).
  static std::expected<ChildProcess, std::string> start(const std::string& program,
                                                        const std::vector<std::string>& arguments);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  // Writes `input` to the child's standard input and closes it. A child that does not read its
  // input is not an error here.
  void send_input(std::string_view input);

  struct Output {
    ExitCode exit_code;
    std::string out;
    std::string err;
  };
  // Collects standard output and standard error until the child ends.
  std::expected<Output, std::string> wait_with_output();

  // The child's end if it has ended, without waiting; none while it runs.
  std::expected<std::optional<ExitCode>, std::string> try_wait();

  // Standard error from here to its end.
  std::expected<std::string, std::string> read_error_to_end();

  // Kills the child. Failures are ignored.
  void terminate();

 private:
  ChildProcess(pid_t pid, int input, int output, int error)
      : pid_(pid), input_(input), output_(output), error_(error) {}
  void close_all();

  pid_t pid_ = -1;
  bool reaped_ = false;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
};

}  // namespace mervane::platform
