#include "crash/reporter_launch.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "crash/crash_handler.hpp"
#include "crash/handover.hpp"
#include "crash/random_id.hpp"
#include "platform/folders.hpp"
#include "platform/unique_fd.hpp"

extern char** environ;

namespace mervane::crash {
namespace {

using namespace std::chrono_literals;

platform::UniqueFd connect_with_retries(const sockaddr_un& address) {
  for (auto deadline = std::chrono::steady_clock::now() + 3s;; std::this_thread::sleep_for(50ms)) {
    platform::UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      return fd;
    }
    if (std::chrono::steady_clock::now() >= deadline) return {};
  }
}

void keep_alive_loop() {
  protect_this_thread();
  const auto kind = handover::Kind::keep_alive;
  while (send_to_reporter(&kind, sizeof kind)) std::this_thread::sleep_for(2500ms);
}

}  // namespace

ReporterHandle start(Client&) {
  ReporterHandle handle;
  auto temp = platform::private_temp_dir();
  if (!temp) return handle;
  const std::string socket_path = (*temp / ("temp-socket-" + random_uuid())).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path) return handle;  // would be cut short
  socket_path.copy(address.sun_path, socket_path.size());

  char self[4096] = {};
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return handle;
  std::string argument = std::string(handover::server_flag) + "=" + socket_path;
  char* argv[] = {self, argument.data(), nullptr};
  if (posix_spawn(&handle.pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
    handle.pid = -1;
    return handle;
  }
  // Where the kernel lets only ancestors trace, allow our reporter to read us after a crash.
  prctl(PR_SET_PTRACER, handle.pid, 0, 0, 0);
  // Reap the reporter when it ends, whenever that is.
  std::thread([pid = handle.pid] { waitpid(pid, nullptr, 0); }).detach();

  platform::UniqueFd fd = connect_with_retries(address);
  if (!fd) return handle;
  // The crash handlers hold the connection for the rest of the process's life.
  install_crash_handlers(fd.release());
  std::thread(keep_alive_loop).detach();
  handle.connected = true;
  return handle;
}

}  // namespace mervane::crash
