// Starts mervane-testhost in a child process with its own XDG folders and talks HTTP to it, for
// tests of the native side as the page sees it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/unique_fd.hpp"

namespace mervane::testing {

struct HttpResponse {
  int status = 0;
  std::string body;
  std::string content_type;
};

class TestHostProcess {
 public:
  // Starts the host with `environment` added to its own; throws when it does not come up.
  explicit TestHostProcess(std::vector<std::pair<std::string, std::string>> environment = {});
  ~TestHostProcess();
  TestHostProcess(const TestHostProcess&) = delete;
  TestHostProcess& operator=(const TestHostProcess&) = delete;

  // POST /ipc/<name> with a JSON body (or raw bytes when content_type is octet-stream), asking
  // for the answer as `accept` when given.
  HttpResponse call(const std::string& name, const std::string& body = "{}",
                    const std::string& content_type = "application/json",
                    const std::string& accept = "") const;
  HttpResponse get(const std::string& path, bool with_token = true) const;
  HttpResponse post(const std::string& path, const std::string& body) const;

  // Opens GET /events and returns the raw stream text received within `millis`, after `trigger`
  // ran (with the stream open).
  template <class Trigger>
  std::string events_during(int millis, Trigger trigger) const;

  // The host's log lines so far, each without its "[date][time]" prefix:
  // "[app_lib][INFO] message".
  std::vector<std::string> log_records() const;

  const std::filesystem::path& home() const { return home_; }
  const std::string& token() const { return token_; }
  int port() const { return port_; }
  int pid() const { return pid_; }

 private:
  platform::UniqueFd open_events() const;
  std::string read_for(platform::UniqueFd fd, int millis) const;

  std::filesystem::path home_;
  int pid_ = -1;
  int port_ = 0;
  std::string token_;
};

template <class Trigger>
std::string TestHostProcess::events_during(int millis, Trigger trigger) const {
  platform::UniqueFd fd = open_events();
  trigger();
  return read_for(std::move(fd), millis);
}

}  // namespace mervane::testing
