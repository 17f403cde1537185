#include "crash/crash_handler.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "crash/handover.hpp"

namespace mervane::crash {
namespace {

constexpr int handled_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int ack_deadline_ms = 10000;
constexpr std::size_t alt_stack_size = 64 * 1024;

std::atomic<int> channel{-1};
// A child forked from the application inherits the handlers; only the process that connected to
// the reporter may report, or the reporter would dump the wrong process.
std::atomic<pid_t> channel_owner{0};
std::atomic<pid_t> reporting_thread{0};
struct sigaction previous_actions[NSIG];

pid_t thread_id() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void restore_previous_actions() {
  for (int sig : handled_signals) sigaction(sig, &previous_actions[sig], nullptr);
}

void wait_until_dumped(int fd) {
  const long long deadline = now_ms() + ack_deadline_ms;
  for (long long left = ack_deadline_ms; left > 0; left = deadline - now_ms()) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;  // the reporter attaching to us interrupts the wait
    if (ready <= 0 || (p.revents & (POLLHUP | POLLERR))) return;
    handover::Kind kind{};
    ssize_t got = recv(fd, &kind, sizeof kind, MSG_DONTWAIT);
    if (got == 0 || (got > 0 && kind == handover::Kind::dumped)) return;
  }
}

void report(int sig, siginfo_t* info, void* raw_context) {
  int fd = channel.load();
  if (fd < 0 || getpid() != channel_owner.load()) return;
  handover::CrashMessage message;
  message.thread_id = static_cast<std::uint32_t>(thread_id());
  message.signal = sig;
  message.code = info ? info->si_code : 0;
  message.address = info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
  if (const auto* context = static_cast<const ucontext_t*>(raw_context)) {
    static_assert(sizeof message.gregs == sizeof context->uc_mcontext.gregs);
    std::memcpy(message.gregs, context->uc_mcontext.gregs, sizeof message.gregs);
    if (context->uc_mcontext.fpregs) {
      std::memcpy(message.fxsave, context->uc_mcontext.fpregs, sizeof message.fxsave);
      message.has_fxsave = true;
    }
  }
  // A reporter that does not read (stopped, hung) must not keep us from ending.
  pollfd writable{fd, POLLOUT, 0};
  if (poll(&writable, 1, ack_deadline_ms) == 1 && (writable.revents & POLLOUT) &&
      send(fd, &message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT) ==
          static_cast<ssize_t>(sizeof message))
    wait_until_dumped(fd);
}

void on_fatal_signal(int sig, siginfo_t* info, void* raw_context) {
  const pid_t self = thread_id();
  pid_t expected = 0;
  if (!reporting_thread.compare_exchange_strong(expected, self)) {
    if (expected != self) {
      // Another thread is reporting and will end the process; stay out of its way.
      for (;;) {
        timespec second{1, 0};
        nanosleep(&second, nullptr);
      }
    }
    // A second fault while reporting: give up reporting and let it take its course.
    restore_previous_actions();
    return;
  }
  report(sig, info, raw_context);
  restore_previous_actions();
  // Signals sent by a process (abort() included) do not come back when we return: raise it again.
  // Neither do a breakpoint trap nor a system call refused by seccomp, which resume after their
  // instruction. A fault does: returning re-runs the faulting instruction under the restored
  // action.
  if (!info || info->si_code <= 0 || sig == SIGABRT || sig == SIGTRAP || sig == SIGSYS)
    syscall(SYS_tgkill, getpid(), self, sig);
}

struct AltStack {
  void* memory = nullptr;
  ~AltStack() {
    if (!memory) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory, alt_stack_size);
  }
};

}  // namespace

void install_crash_handlers(int fd) {
  channel_owner.store(getpid());
  channel.store(fd);
  protect_this_thread();
  for (int sig : handled_signals) {
    struct sigaction action {};
    action.sa_sigaction = &on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &previous_actions[sig]);
  }
}

bool send_to_reporter(const void* data, std::size_t size) {
  int fd = channel.load();
  if (fd < 0 || getpid() != channel_owner.load()) return false;
  if (send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(size)) return true;
  // A full socket drops this message only; the page's thread never waits for the reporter.
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void protect_this_thread() {
  thread_local AltStack stack;
  if (stack.memory) return;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  void* memory =
      mmap(nullptr, alt_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t alt{};
  alt.ss_sp = memory;
  alt.ss_size = alt_stack_size;
  if (sigaltstack(&alt, nullptr) != 0) {
    munmap(memory, alt_stack_size);
    return;
  }
  stack.memory = memory;
}

}  // namespace mervane::crash
