/*
 * Carries two separate flows out of the application: breadcrumbs go straight to the reporter
 * process on the caller's thread, while envelopes wait in a queue for the client's own sending
 * thread. The mutex guards the queue and the busy flag, and one condition variable serves both the
 * sender and callers of flush. The process-wide client pointer has its own mutex.
 */
#include "crash/crash_client.hpp"

#include <cstring>

#include "crash/crash_handler.hpp"
#include "crash/handover.hpp"
#include "crash/transport.hpp"
#include "log/log.hpp"

namespace mervane::crash {
namespace {

std::mutex current_mutex;
// Never destroyed: the current client must outlive every thread that may still report, and its
// sending thread must not hold up the end of the process.
std::shared_ptr<Client>& current = *new std::shared_ptr<Client>;

}  // namespace

std::expected<std::shared_ptr<Client>, std::string> Client::create(Settings settings) {
  std::optional<Dsn> dsn;
  // An empty destination is no error: the client then has no sending thread and refuses envelopes.
  if (!settings.dsn.empty()) {
    auto parsed = parse_dsn(settings.dsn);
    if (!parsed) return std::unexpected(parsed.error());
    dsn = std::move(*parsed);
  }
  return std::shared_ptr<Client>(new Client(std::move(settings), std::move(dsn)));
}

Client::Client(Settings settings, std::optional<Dsn> dsn)
    : settings_(std::move(settings)), dsn_(std::move(dsn)) {
  if (dsn_) sender_ = std::jthread([this](std::stop_token stop) { sending_loop(stop); });
}

// The jthread member joins when destroyed, so destruction blocks until the sending loop has
// returned.
Client::~Client() {
  if (sender_.joinable()) {
    sender_.request_stop();
    changed_.notify_all();
  }
}

void Client::add_breadcrumb(const nlohmann::json& breadcrumb) {
  std::string message(sizeof(handover::Kind), '\0');
  const auto kind = handover::Kind::breadcrumb;
  std::memcpy(message.data(), &kind, sizeof kind);
  // Invalid UTF-8 is replaced here; the default handler would throw.
  message += breadcrumb.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (message.size() > handover::max_message) return;  // one oversized crumb is not worth a report
  send_to_reporter(message.data(), message.size());
}

bool Client::send_envelope(std::string envelope) {
  if (!dsn_) return false;
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= max_queued_envelopes) return false;
    queue_.push_back(std::move(envelope));
  }
  changed_.notify_all();
  return true;
}

void Client::flush(double seconds) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                    [this] { return queue_.empty() && !busy_; });
}

void Client::sending_loop(std::stop_token stop) {
  const Transport transport(*dsn_, settings_.ca_file);
  std::unique_lock lock(mutex_);
  // After a stop request the wait still returns true while envelopes remain, so the queue is
  // drained before the loop ends.
  while (changed_.wait(lock, stop, [this] { return !queue_.empty(); })) {
    std::string envelope = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the removal, so flush cannot take an empty queue for finished
    // while this envelope is being sent.
    busy_ = true;
    // Released during the upload so that send_envelope does not wait for the network.
    lock.unlock();
    if (auto sent = transport.send(envelope); !sent)
      log::warn("app_lib", "[crash] could not send an error report: " + sent.error());
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void set_current_client(std::shared_ptr<Client> client) {
  std::lock_guard lock(current_mutex);
  current = std::move(client);
}

std::shared_ptr<Client> current_client() {
  std::lock_guard lock(current_mutex);
  return current;
}

}  // namespace mervane::crash
