// The crash-report client of the application process: holds the destination, forwards the page's
// breadcrumbs to the crash reporter and uploads the page's own error reports. One client is the
// process-wide current one; it lives until the process ends.
#pragma once

#include <condition_variable>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "crash/dsn.hpp"
#include "crash/settings.hpp"

namespace mervane::crash {

inline constexpr std::size_t max_queued_envelopes = 30;

class Client {
 public:
  // Fails with "invalid value for DSN" when a destination is given but cannot be parsed.
  static std::expected<std::shared_ptr<Client>, std::string> create(Settings settings);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const Settings& settings() const { return settings_; }
  const std::optional<Dsn>& dsn() const { return dsn_; }

  // Hands a breadcrumb to the crash reporter, which keeps the latest 100 for a crash report.
  // Without a running reporter it is dropped.
  void add_breadcrumb(const nlohmann::json& breadcrumb);

  // Queues an envelope for upload on the client's own sending thread. Dropped (false) without a
  // destination, and while `max_queued_envelopes` wait already: a page that keeps failing while
  // the service is slow or out of reach must not grow the queue without end.
  bool send_envelope(std::string envelope);

  // Waits until every queued envelope went out (or failed), at most `seconds`.
  void flush(double seconds);

 private:
  Client(Settings settings, std::optional<Dsn> dsn);
  void sending_loop(std::stop_token stop);

  Settings settings_;
  std::optional<Dsn> dsn_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::string> queue_;
  bool busy_ = false;
  std::jthread sender_;
};

// The process-wide current client (none until set).
void set_current_client(std::shared_ptr<Client> client);
std::shared_ptr<Client> current_client();

}  // namespace mervane::crash
