// Crash capture end to end: a child program crashes on purpose; its reporter writes the dump and
// sends it to a loopback HTTPS receiver; lldb must be able to read the dump.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crash/bridge.hpp"
#include "https_receiver.hpp"
#include "platform/unique_fd.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool ptrace_allowed() {
  pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  bool allowed = ptrace(PTRACE_ATTACH, child, nullptr, nullptr) == 0;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return allowed;
}

struct VictimRun {
  int status = -1;  // the victim's wait status
  pid_t reporter = -1;
  std::optional<int> reporter_status;
  std::chrono::steady_clock::duration reporter_after_victim{};
};

struct EnvelopeItem {
  nlohmann::json header;
  std::string payload;
};

std::vector<EnvelopeItem> parse_envelope(const std::string& body) {
  std::vector<EnvelopeItem> items;
  std::size_t at = body.find('\n') + 1;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    EnvelopeItem item{nlohmann::json::parse(body.substr(at, end - at)), ""};
    std::size_t length = item.header.at("length");
    item.payload = body.substr(end + 1, length);
    at = end + 1 + length + 1;
    items.push_back(std::move(item));
  }
  return items;
}

std::string lldb_report(const fs::path& dump) {
  std::string command =
      "lldb -b -c '" + dump.string() + "' -o 'thread list' -o bt -o 'image list' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    while (std::size_t got = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
    pclose(pipe);
  }
  return out;
}

class CrashCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reporter outlives the victim; as subreaper we inherit it and can see how it ends.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    char name[] = "/tmp/mervane-crash-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  VictimRun run_victim(const std::string& mode, const std::string& dsn) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    mervane::platform::UniqueFd out_read(ends[0]), out_write(ends[1]);
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir_.string(), "MERVANE_TEST_DSN=" + dsn,
                                    "MERVANE_TEST_CA_FILE=" + (dir_ / "cert.pem").string(),
                                    "PATH=/usr/bin:/bin"};
    pid_t victim = fork();
    if (victim == 0) {
      dup2(out_write.get(), STDOUT_FILENO);
      std::vector<char*> envp;
      for (auto& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      std::string program = CRASH_VICTIM;
      char* argv[] = {program.data(), const_cast<char*>(mode.c_str()), nullptr};
      execve(program.c_str(), argv, envp.data());
      _exit(127);
    }
    out_write.reset();
    VictimRun run;
    std::string line;
    char c;
    while (read(out_read.get(), &c, 1) == 1 && c != '\n') line += c;
    out_read.reset();
    std::sscanf(line.c_str(), "reporter %d", &run.reporter);
    waitpid(victim, &run.status, 0);
    const auto victim_end = std::chrono::steady_clock::now();
    if (run.reporter > 0) {
      for (auto deadline = victim_end + 30s; std::chrono::steady_clock::now() < deadline;
           std::this_thread::sleep_for(20ms)) {
        int status = 0;
        pid_t ended = waitpid(run.reporter, &status, WNOHANG);
        if (ended < 0) break;  // not ours: the victim itself reaped it
        if (ended == run.reporter) {
          run.reporter_status = status;
          run.reporter_after_victim = std::chrono::steady_clock::now() - victim_end;
          break;
        }
      }
    }
    return run;
  }

  std::vector<fs::path> dumps() const {
    std::vector<fs::path> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir_ / "Crashes", error))
      if (entry.path().extension() == ".dmp") out.push_back(entry.path());
    return out;
  }

  std::string dsn(const HttpsReceiver& receiver) const {
    return "https://0123456789abcdef0123456789abcdef@127.0.0.1:" + std::to_string(receiver.port()) +
           "/42";
  }

  void expect_reporter_ended_well(const VictimRun& run) {
    ASSERT_GT(run.reporter, 0);
    ASSERT_TRUE(run.reporter_status.has_value()) << "the reporter did not end";
    EXPECT_TRUE(WIFEXITED(*run.reporter_status) && WEXITSTATUS(*run.reporter_status) == 0);
  }

  fs::path dir_;
};

struct CrashKind {
  std::string mode;
  int signal;
  std::string stop_reason;
  std::string function;
};
void PrintTo(const CrashKind& kind, std::ostream* out) {
  *out << kind.mode;
}

class CrashKinds : public CrashCapture, public ::testing::WithParamInterface<CrashKind> {};

TEST_P(CrashKinds, DumpIsSentWithBreadcrumbsAndReadableByLldb) {
  const auto& kind = GetParam();
  ASSERT_TRUE(make_loopback_certificate(dir_));
  HttpsReceiver receiver(dir_ / "cert.pem", dir_ / "key.pem", 200);
  const auto run = run_victim(kind.mode, dsn(receiver));

  ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
  EXPECT_EQ(WTERMSIG(run.status), kind.signal);
  expect_reporter_ended_well(run);

  const auto requests = receiver.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/42/envelope/");
  EXPECT_NE(
      requests[0].headers.at("x-sentry-auth").find("sentry_key=0123456789abcdef0123456789abcdef"),
      std::string::npos);
  const auto items = parse_envelope(requests[0].body);
  ASSERT_EQ(items.size(), 2u);
  const auto event = nlohmann::json::parse(items[0].payload);
  EXPECT_EQ(event["release"], "mervane@0.4.0");
  EXPECT_EQ(event["level"], "fatal");
  ASSERT_EQ(event["breadcrumbs"]["values"].size(), 3u);
  EXPECT_EQ(event["breadcrumbs"]["values"][2]["message"], "crumb 2");
  EXPECT_EQ(items[1].header["filename"], "minidump.dmp");
  EXPECT_EQ(items[1].header["attachment_type"], "event.minidump");
  ASSERT_EQ(items[1].payload.substr(0, 4), "MDMP");
  EXPECT_TRUE(dumps().empty()) << "an accepted report is not kept";

  if (!ptrace_allowed())
    GTEST_SKIP()
        << "this kernel forbids ptrace, so dumps hold no stacks; the lldb check is skipped";
  const fs::path dump = dir_ / "received.dmp";
  std::ofstream(dump, std::ios::binary) << items[1].payload;
  const std::string report = lldb_report(dump);
  if (std::getenv("MERVANE_SHOW_LLDB")) std::printf("%s\n", report.c_str());
  EXPECT_NE(report.find("stop reason = " + kind.stop_reason), std::string::npos) << report;
  EXPECT_NE(report.find(kind.function), std::string::npos) << report;
  EXPECT_NE(report.find("crash_victim"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashKinds,
    ::testing::Values(CrashKind{"segfault", SIGSEGV, "signal SIGSEGV", "crash_by_segfault"},
                      CrashKind{"abort", SIGABRT, "signal SIGABRT", "crash_by_abort"},
                      CrashKind{"thread", SIGSEGV, "signal SIGSEGV", "crash_on_thread"},
                      CrashKind{"overflow", SIGSEGV, "signal SIGSEGV", "overflow_stack"}),
    [](const auto& info) { return info.param.mode; });

TEST_F(CrashCapture, WithoutDestinationTheDumpStaysInCrashes) {
  const auto run = run_victim("segfault", "");
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
  expect_reporter_ended_well(run);
  const auto found = dumps();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(fs::status(found[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream in(found[0], std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "MDMP");
}

// A trap resumes after its instruction, so returning from the handler would let the program run on.
TEST_F(CrashCapture, TrapIsReportedAndStillEndsTheProcess) {
  const auto run = run_victim("trap", "");
  ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
  EXPECT_EQ(WTERMSIG(run.status), SIGTRAP);
  expect_reporter_ended_well(run);
  EXPECT_EQ(dumps().size(), 1u);
}

TEST_F(CrashCapture, HandlerInstalledBeforeOursStillGetsTheSignal) {
  for (const std::string mode : {"chained-segfault", "chained-abort"}) {
    const auto run = run_victim(mode, "");
    ASSERT_TRUE(WIFEXITED(run.status)) << mode << ": status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 7) << mode;
  }
  EXPECT_EQ(dumps().size(), 2u);
}

TEST_F(CrashCapture, RefusedReportGoesOutWithTheNextStart) {
  ASSERT_TRUE(make_loopback_certificate(dir_));
  {
    HttpsReceiver refusing(dir_ / "cert.pem", dir_ / "key.pem", 503);
    const auto run = run_victim("segfault", dsn(refusing));
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(refusing.requests().size(), 1u);
  }
  ASSERT_EQ(dumps().size(), 1u);

  HttpsReceiver accepting(dir_ / "cert.pem", dir_ / "key.pem", 200);
  const auto run = run_victim("quiet", dsn(accepting));
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  expect_reporter_ended_well(run);
  // Nothing is heard once the application has ended: the reporter waits out its 5 s of silence.
  EXPECT_GE(run.reporter_after_victim, 4s);
  ASSERT_EQ(accepting.requests().size(), 1u);
  EXPECT_NE(accepting.requests()[0].body.find("minidump.dmp"), std::string::npos);
  EXPECT_TRUE(dumps().empty());
}

TEST_F(CrashCapture, ProcessStillEndsByItsSignalWhenTheReporterIsGone) {
  const auto run = run_victim("reporter-gone", "");
  ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
  EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
  EXPECT_TRUE(dumps().empty());
}

TEST_F(CrashCapture, UnparsableDestinationEndsTheStartWith101) {
  const auto run = run_victim("segfault", "not a destination");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 101);
  EXPECT_EQ(run.reporter, -1);
}

TEST_F(CrashCapture, PageEnvelopeIsUploadedAsGiven) {
  ASSERT_TRUE(make_loopback_certificate(dir_));
  HttpsReceiver receiver(dir_ / "cert.pem", dir_ / "key.pem", 200);
  auto client = mervane::crash::Client::create({dsn(receiver), "mervane@0.4.0", dir_ / "cert.pem"});
  ASSERT_TRUE(client);
  const std::string envelope =
      "{\"event_id\":\"abc\"}\n{\"type\":\"event\",\"length\":25}\n{\"platform\":\"javascript\"}\n";
  ASSERT_EQ(mervane::crash::envelope_command(client->get(), {{"envelope", envelope}}), "null");
  (*client)->flush(10);
  const auto requests = receiver.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, envelope);
  EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-sentry-envelope");
}

TEST_F(CrashCapture, PageEnvelopesWaitingForASilentServiceAreCapped) {
  // A service that takes connections but never answers holds the sending thread on its first
  // upload.
  mervane::platform::UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listener.get(), 8), 0);
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size);
  const std::string silent = "https://0123456789abcdef0123456789abcdef@127.0.0.1:" +
                             std::to_string(ntohs(address.sin_port)) + "/42";
  auto client = mervane::crash::Client::create({silent, "mervane@0.4.0", {}});
  ASSERT_TRUE(client);
  std::size_t queued = 0;
  for (int i = 0; i < 100; ++i) queued += (*client)->send_envelope("{}\n") ? 1 : 0;
  // The sending thread may already hold the first one.
  EXPECT_GE(queued, mervane::crash::max_queued_envelopes);
  EXPECT_LE(queued, mervane::crash::max_queued_envelopes + 1);
  // Refused from now on: the queue drains quickly and the client can end.
  listener.reset();
  (*client)->flush(20);
}

// The application itself, started as its reporter, must never reach the toolkit: without a display
// the toolkit would fail, so ending with 0 once nobody connected shows it was never started.
TEST_F(CrashCapture, ApplicationStartedAsReporterOpensNoWindow) {
  const std::string flag = "--crash-reporter-server=" + (dir_ / "socket").string();
  std::string program = MERVANE_APP;
  std::string runtime = "XDG_RUNTIME_DIR=" + dir_.string();
  pid_t app = fork();
  if (app == 0) {
    char* argv[] = {program.data(), const_cast<char*>(flag.c_str()), nullptr};
    char* envp[] = {runtime.data(), nullptr};
    execve(program.c_str(), argv, envp);
    _exit(127);
  }
  int status = -1;
  waitpid(app, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
