#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"

extern char** environ;

namespace mervane::platform {
namespace {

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

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

std::expected<Pipe, std::string> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Between fork and exec only async-signal-safe calls: other threads of this process may have held
// locks (the allocator's among them) at the moment of the fork. Never returns.
[[noreturn]] void become_child(pid_t parent, int input, int output, int error, const char* program,
                               char* const* argv, int report) {
  // Ended with the thread that started it. The parent may have ended before this took effect, in
  // which case nobody would send the signal any more.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  // Its own process group, so that terminate() also ends whatever it starts.
  ::setpgid(0, 0);
  if (::dup2(input, 0) >= 0 && ::dup2(output, 1) >= 0 && ::dup2(error, 2) >= 0) {
    ::execve(program, argv, environ);
  }
  const int code = errno;
  [[maybe_unused]] const auto written = ::write(report, &code, sizeof code);
  ::_exit(127);
}

}  // namespace

std::expected<ChildProcess, std::string> ChildProcess::start(
    const std::string& program, const std::vector<std::string>& arguments,
    const ChildOptions& options) {
  // Standard input is a socket so that writing to a child that has already ended gives an error
  // instead of SIGPIPE.
  UniqueFd input, child_input;
  if (options.standard_input < 0) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      return std::unexpected(os_error_text(errno));
    }
    input.reset(ends[0]);
    child_input.reset(ends[1]);
  }
  auto output = make_pipe();
  if (!output) return std::unexpected(output.error());
  auto error = make_pipe();
  if (!error) return std::unexpected(error.error());
  // Carries errno of a failed exec; closed by a successful one.
  auto report = make_pipe();
  if (!report) return std::unexpected(report.error());

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t parent = ::getpid();
  const int child_stdin = options.standard_input >= 0 ? options.standard_input : child_input.get();
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(os_error_text(errno));
  if (pid == 0) {
    become_child(parent, child_stdin, output->write.get(), error->write.get(), program.c_str(),
                 argv.data(), report->write.get());
  }
  child_input.reset();
  output->write.reset();
  error->write.reset();
  report->write.reset();

  int exec_error = 0;
  ssize_t got;
  while ((got = ::read(report->read.get(), &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  ChildProcess child(pid, std::move(input), std::move(output->read), std::move(error->read));
  if (got == sizeof exec_error) {
    child.terminate();
    return std::unexpected(os_error_text(exec_error));
  }
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(other.reaped_),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)) {}

ChildProcess::~ChildProcess() {
  terminate();
}

void ChildProcess::send_input(std::string_view input) {
  while (!input.empty() && input_) {
    const ssize_t sent = ::send(input_.get(), input.data(), input.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      break;
    }
    input.remove_prefix(static_cast<std::size_t>(sent));
  }
  input_.reset();
}

std::expected<ChildProcess::Output, std::string> ChildProcess::wait_with_output(
    std::optional<std::chrono::milliseconds> time_limit) {
  input_.reset();
  Output result;
  // Readable once the child has ended, whoever still holds its pipes.
  UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  if (!ended) return std::unexpected(os_error_text(errno));
  const auto deadline =
      std::chrono::steady_clock::now() + time_limit.value_or(std::chrono::milliseconds::zero());
  bool running = true;
  while (running || output_ || error_) {
    int timeout = -1;
    if (!running) {
      timeout = 0;  // the child is gone: take what its pipes still hold, without waiting for more
    } else if (time_limit) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        terminate();
        result.timed_out = true;
        return result;
      }
      timeout = static_cast<int>(left.count());
    }
    pollfd fds[3] = {{output_.get(), POLLIN, 0}, {error_.get(), POLLIN, 0}, {-1, POLLIN, 0}};
    if (running) fds[2].fd = ended.get();
    const int ready = ::poll(fds, 3, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    if (ready == 0 && !running) break;
    if (fds[0].revents != 0 && !read_some(output_.get(), result.out)) output_.reset();
    if (fds[1].revents != 0 && !read_some(error_.get(), result.err)) error_.reset();
    if (fds[2].revents != 0) running = false;
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  reaped_ = true;
  output_.reset();
  error_.reset();
  result.exit_code = exit_code_of(status);
  return result;
}

void ChildProcess::terminate() {
  input_.reset();
  output_.reset();
  error_.reset();
  if (pid_ > 0 && !reaped_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    // Collected at once so that no zombie is left; a killed child ends without delay.
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
}

}  // namespace mervane::platform
