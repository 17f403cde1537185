// Running a piece of a test in a forked child process: for limits that must not bind the test
// program itself (open files, file sizes), for a file system or a name look-up set up only for the
// child, and for work that the test kills part-way.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace mervane::testing {

struct ChildOutcome {
  bool exited = false;  // false: killed by a signal
  int status = -1;      // the exit status, or the signal
  std::string report;   // what the child's work answered
};

// Runs `work` in a forked child and answers the text it returns. The child ends with _exit, so
// nothing of the test program's own shutdown runs twice.
inline ChildOutcome run_in_child(const std::function<std::string()>& work) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::string report = work();
    std::size_t sent = 0;
    while (sent < report.size()) {
      const ssize_t done = ::write(pipe_ends[1], report.data() + sent, report.size() - sent);
      if (done <= 0) ::_exit(120);
      sent += static_cast<std::size_t>(done);
    }
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  ChildOutcome outcome;
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0) {
    outcome.report.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return outcome;
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

// How a child runs short of disk space.
enum class SpaceLimit {
  // The folder becomes a small file system of the child's own (a tmpfs in a mount namespace of its
  // own, where the system lets the test make one): writes fail with ENOSPC.
  small_file_system,
  // The child may not make any file larger than the limit: writes fail with EFBIG.
  file_size_limit,
};

inline const char* name_of(SpaceLimit limit) {
  return limit == SpaceLimit::small_file_system ? "small file system" : "file size limit";
}

// The error number of a write past the limit.
inline int error_of(SpaceLimit limit) {
  return limit == SpaceLimit::small_file_system ? ENOSPC : EFBIG;
}

namespace detail {

inline bool write_text(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// In the child: a mount namespace of its own (in a user namespace of its own when the process is
// not privileged), whose mounts nobody else sees.
inline bool enter_mount_namespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!write_text("/proc/self/setgroups", "deny") ||
        !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// In the child: a 1 MiB tmpfs over `folder`, in a mount namespace of the child's own.
inline bool mount_small_file_system(const std::filesystem::path& folder) {
  if (!enter_mount_namespace()) return false;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") == 0;
}

// In the child: `text` in place of the system file `path`, in the child's mount namespace.
inline bool replace_system_file(const char* path, const std::string& text) {
  char pattern[] = "/tmp/mervane-system-file-XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  const bool mounted = written && ::mount(pattern, path, nullptr, MS_BIND, nullptr) == 0;
  ::unlink(pattern);
  return mounted;
}

// Fills the small file system until only `room` bytes are free.
inline bool leave_room(const std::filesystem::path& folder, std::uint64_t room) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return false;
  const std::uint64_t free_bytes = std::uint64_t(info.f_bavail) * info.f_frsize;
  if (free_bytes < room) return false;
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'f');
  for (std::uint64_t left = free_bytes - room; left >= block.size(); left -= block.size()) {
    filler << block;
  }
  return static_cast<bool>(filler.flush());
}

}  // namespace detail

// Runs `prepare` and then `act` in a child in which, after `prepare`, no more than `room` bytes
// may be written to files in `folder` (`limit` says how the child runs short). The report is
// `act`'s answer; "unavailable" when the system does not let the test make a small file system,
// "setup failed" when the limit could not be set. With a small file system the files live only
// in the child: `act` must report on them itself.
inline ChildOutcome run_short_of_space(SpaceLimit limit, const std::filesystem::path& folder,
                                       std::uint64_t room, const std::function<void()>& prepare,
                                       const std::function<std::string()>& act) {
  return run_in_child([&]() -> std::string {
    if (limit == SpaceLimit::small_file_system) {
      if (!detail::mount_small_file_system(folder)) return "unavailable";
      prepare();
      if (!detail::leave_room(folder, room)) return "setup failed";
    } else {
      prepare();
      // A write past the limit then fails with EFBIG instead of ending the process.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{static_cast<rlim_t>(room), static_cast<rlim_t>(room)};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return "setup failed";
    }
    return act();
  });
}

// Runs `work` in a forked child whose names are looked up in /etc/hosts alone: no query goes to
// the machine's DNS resolver, so a name the hosts file lacks fails at once and on this machine.
// The report is `work`'s answer, or "unavailable" when the system does not let the test make a
// mount namespace.
inline ChildOutcome run_with_hosts_file_only(const std::function<std::string()>& work) {
  return run_in_child([&]() -> std::string {
    if (!detail::enter_mount_namespace() ||
        !detail::replace_system_file("/etc/nsswitch.conf", "hosts: files\n") ||
        !detail::replace_system_file("/etc/resolv.conf", "nameserver 127.0.0.1\n")) {
      return "unavailable";
    }
    return work();
  });
}

}  // namespace mervane::testing
