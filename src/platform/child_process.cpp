#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"

extern char** environ;

namespace mervane::platform {
namespace {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

ExitCode exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

// Reads what is available; false at the end of the stream.
bool read_some(int fd, std::string& into) {
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      into.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

std::expected<ChildProcess, std::string> ChildProcess::start(
    const std::string& program, const std::vector<std::string>& arguments) {
  // Standard input is a socket so that writing to a child that has already ended gives an error
  // instead of SIGPIPE.
  int input[2], output[2], error[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
    return std::unexpected(os_error_text(errno));
  }
  if (::pipe2(output, O_CLOEXEC) != 0) {
    const int code = errno;
    ::close(input[0]);
    ::close(input[1]);
    return std::unexpected(os_error_text(code));
  }
  if (::pipe2(error, O_CLOEXEC) != 0) {
    const int code = errno;
    for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
    return std::unexpected(os_error_text(code));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[1], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, error[1], 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int code = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {input[1], output[1], error[1]}) ::close(fd);
  if (code != 0) {
    for (int fd : {input[0], output[0], error[0]}) ::close(fd);
    return std::unexpected(os_error_text(code));
  }
  return ChildProcess(pid, input[0], output[0], error[0]);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      reaped_(other.reaped_),
      input_(other.input_),
      output_(other.output_),
      error_(other.error_) {
  other.pid_ = -1;
  other.input_ = other.output_ = other.error_ = -1;
}

ChildProcess::~ChildProcess() {
  close_all();
  // A child still running is left to run; one that ended is collected so no zombie remains.
  if (pid_ > 0 && !reaped_) {
    int status = 0;
    ::waitpid(pid_, &status, WNOHANG);
  }
}

void ChildProcess::close_all() {
  close_fd(input_);
  close_fd(output_);
  close_fd(error_);
}

void ChildProcess::send_input(std::string_view input) {
  while (!input.empty() && input_ >= 0) {
    const ssize_t sent = ::send(input_, input.data(), input.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      break;
    }
    input.remove_prefix(static_cast<std::size_t>(sent));
  }
  close_fd(input_);
}

std::expected<ChildProcess::Output, std::string> ChildProcess::wait_with_output() {
  close_fd(input_);
  Output result;
  while (output_ >= 0 || error_ >= 0) {
    pollfd fds[2] = {{output_, POLLIN, 0}, {error_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (fds[0].revents != 0 && !read_some(output_, result.out)) close_fd(output_);
    if (fds[1].revents != 0 && !read_some(error_, result.err)) close_fd(error_);
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  reaped_ = true;
  result.exit_code = exit_code_of(status);
  return result;
}

std::expected<std::optional<ExitCode>, std::string> ChildProcess::try_wait() {
  if (reaped_) return std::unexpected(std::string("the child was already collected"));
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done < 0) return std::unexpected(os_error_text(errno));
  if (done == 0) return std::optional<ExitCode>{};
  reaped_ = true;
  return std::optional<ExitCode>{exit_code_of(status)};
}

std::expected<std::string, std::string> ChildProcess::read_error_to_end() {
  std::string text;
  while (error_ >= 0 && read_some(error_, text)) {
  }
  close_fd(error_);
  return text;
}

void ChildProcess::terminate() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    // Collected at once so that no zombie is left; a killed child ends without delay.
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) reaped_ = true;
  }
}

}  // namespace mervane::platform
