/*
 * Runs a separate process that waits on a local socket for its parent, collects the breadcrumbs
 * the parent sends and, on a crash message, reads the parent's state, saves a minidump with its
 * event and sends the report. Control goes from the argument check through listening and accepting
 * to one receive loop, which ends on silence or on a hang-up after a crash. A second thread sends
 * reports left from earlier runs and shares the store and the transport with the loop. Without a
 * destination, reports are saved but not sent; without a store, nothing is saved or sent.
 */
#include "crash/crash_reporter.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "crash/dsn.hpp"
#include "crash/envelope.hpp"
#include "crash/handover.hpp"
#include "crash/minidump_writer.hpp"
#include "crash/panic.hpp"
#include "crash/process_reader.hpp"
#include "crash/random_id.hpp"
#include "crash/report_store.hpp"
#include "crash/transport.hpp"
#include "platform/unique_fd.hpp"

namespace mervane::crash {
namespace {

using Clock = std::chrono::steady_clock;

void say(const std::string& text) {
  std::fprintf(stderr, "crash reporter: %s\n", text.c_str());
}

platform::UniqueFd listen_on(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than the field, so that the zeroed address keeps a terminating zero
  // after it.
  if (path.size() >= sizeof address.sun_path) return {};
  path.copy(address.sun_path, path.size());
  platform::UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  // bind() creates the socket file under the umask; 0077 leaves group and others no permissions.
  // The mask belongs to the whole process, so it is put back whether or not bind() succeeded.
  const mode_t old_mask = umask(0077);
  const bool bound =
      bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(old_mask);
  if (!bound || listen(fd.get(), 1) != 0) return {};
  return fd;
}

// Only the application that started us may hand us its crashes.
bool is_our_parent(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid() &&
         peer.pid == getppid();
}

platform::UniqueFd accept_parent(int listener) {
  // One deadline covers the whole wait: a stranger's connection or an interrupted poll() uses up
  // time but does not restart the five seconds.
  const auto deadline = Clock::now() + reporter_silence_limit;
  for (auto left = reporter_silence_limit; left.count() > 0;
       left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    platform::UniqueFd fd(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (fd && is_our_parent(fd.get())) return fd;
  }
  return {};
}

class Reporter {
 public:
  Reporter(const Settings& settings, std::optional<Dsn> dsn) : settings_(settings) {
    if (dsn) transport_.emplace(std::move(*dsn), settings.ca_file);
    if (auto store = ReportStore::open_default())
      store_.emplace(std::move(*store));
    else
      say("no folder for crash reports: " + store.error());
  }

  // The thread works on the store and the transport, so it has to end before they are destroyed;
  // destroying a std::thread that is still joinable would also terminate the process.
  ~Reporter() {
    if (leftovers_.joinable()) leftovers_.join();
  }

  // Reports that an earlier run could not deliver.
  void send_leftovers() {
    if (!transport_ || !store_) return;
    // The ids are listed here, before the thread starts and before serve() runs, so a crash saved
    // later in this run is not among them and is not sent twice.
    leftovers_ = std::thread([this, ids = store_->pending()] {
      for (const auto& id : ids) store_->send(id, *transport_);
    });
  }

  int serve(int fd) {
    std::vector<char> buffer(handover::max_message);
    auto last_heard = Clock::now();
    bool hung_up = false;
    bool crashed = false;
    for (;;) {
      auto silence =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_heard);
      // A last message 1200 ms ago leaves 3800 ms to wait.
      auto left = reporter_silence_limit - silence;
      if (left.count() <= 0) return 0;
      if (hung_up) {
        // A closed peer makes poll() return at once, so polling on would spin. Sleeping out the
        // rest of the limit leads to the exit above.
        std::this_thread::sleep_for(left);
        continue;
      }
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) {
        // After a crash the hang-up means the application has ended by its signal: done.
        if (crashed) return 0;
        hung_up = true;
        continue;
      }
      // Any message counts as a sign of life, even one too short or of another kind, which is why
      // keep_alive has no branch of its own.
      last_heard = Clock::now();
      handover::Kind kind{};
      if (static_cast<std::size_t>(got) < sizeof kind) continue;
      std::memcpy(&kind, buffer.data(), sizeof kind);
      if (kind == handover::Kind::breadcrumb) {
        remember_breadcrumb(std::string_view(buffer.data() + sizeof kind,
                                             static_cast<std::size_t>(got) - sizeof kind));
      } else if (kind == handover::Kind::crash &&
                 static_cast<std::size_t>(got) == sizeof(handover::CrashMessage)) {
        handover::CrashMessage message;
        std::memcpy(&message, buffer.data(), sizeof message);
        handle_crash(fd, message);
        crashed = true;
      }
    }
  }

 private:
  void remember_breadcrumb(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value, which is not an object either
    // and is dropped by the next check.
    auto crumb = nlohmann::json::parse(text, nullptr, false);
    if (!crumb.is_object()) return;
    breadcrumbs_.push_back(std::move(crumb));
    if (breadcrumbs_.size() > max_breadcrumbs) breadcrumbs_.pop_front();
  }

  void handle_crash(int fd, const handover::CrashMessage& message) {
    ucred peer{};
    socklen_t size = sizeof peer;
    getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size);
    // The sender waits in its signal handler for the answer, so it must be read before `dumped`
    // goes out. Its pid comes from the kernel's record of the peer, not from the message.
    auto read = read_process(peer.pid, message);
    if (!read.traced)
      say("the kernel does not let us trace the crashed process; the dump holds only the crashing "
          "thread's registers");
    const auto dump = write_minidump(read.snapshot);

    CrashFacts facts;
    facts.event_id = random_event_id();
    facts.release = settings_.release;
    facts.signal = message.signal;
    // Only faults have an address; a signal sent by a process carries the sender there instead.
    if (message.code > 0) facts.fault_address = message.address;
    facts.timestamp = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count()) /
                      1000.0;
    facts.breadcrumbs.assign(breadcrumbs_.begin(), breadcrumbs_.end());
    std::optional<std::string> saved;
    if (store_) {
      if (auto path = store_->save(facts.event_id, dump, crash_event(facts)))
        saved = facts.event_id;
      else
        say("could not write the minidump: " + path.error());
    }
    // The application may end now; sending takes as long as it takes.
    const auto done = handover::Kind::dumped;
    // Sent even when saving failed, so that the application does not wait in vain. MSG_NOSIGNAL
    // turns a vanished peer into an error result instead of a SIGPIPE, which could end the
    // reporter before the upload.
    send(fd, &done, sizeof done, MSG_NOSIGNAL);
    if (transport_ && saved) {
      if (auto sent = store_->send(*saved, *transport_); !sent)
        say("the crash report stays for the next start: " + sent.error());
    }
  }

  // Held by reference: the caller's settings must outlive the reporter.
  const Settings& settings_;
  std::optional<Transport> transport_;
  std::optional<ReportStore> store_;
  std::deque<nlohmann::json> breadcrumbs_;
  std::thread leftovers_;
};

}  // namespace

int run_reporter(const std::string& socket_path, const Settings& settings) {
  std::optional<Dsn> dsn;
  if (!settings.dsn.empty()) {
    auto parsed = parse_dsn(settings.dsn);
    if (!parsed) fatal_error(parsed.error());
    dsn = std::move(*parsed);
  }
  platform::UniqueFd listener = listen_on(socket_path);
  if (!listener) {
    say("cannot listen on " + socket_path);
    return 1;
  }
  const platform::UniqueFd fd = accept_parent(listener.get());
  listener.reset();
  // The accepted connection works on without the listener and the file name.
  unlink(socket_path.c_str());
  if (!fd) return 0;  // nobody came: nothing to serve

  Reporter reporter(settings, std::move(dsn));
  reporter.send_leftovers();
  return reporter.serve(fd.get());
}

std::optional<int> maybe_run_reporter(int argc, char** argv, const Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (!argument.starts_with(handover::server_flag)) continue;
    auto equals = argument.find('=');
    return run_reporter(
        std::string(equals == std::string_view::npos ? "" : argument.substr(equals + 1)), settings);
  }
  return std::nullopt;
}

}  // namespace mervane::crash
