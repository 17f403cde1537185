// A small HTTP/1.1 server on 127.0.0.1 for tests: every request is answered by a handler, over
// plain TCP or over TLS with a self-signed certificate made on the spot (which no client trusts). A
// reply may also never come, to make clients run into their time-out. The server stops when
// destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/unique_fd.hpp"

namespace mervane::test {

struct Request {
  std::string method;
  std::string target;  // as sent: a path, or an absolute URL when the server is used as a proxy
  std::vector<std::pair<std::string, std::string>> headers;
  std::string header(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::string body{};
  std::vector<std::pair<std::string, std::string>> headers{};
  bool never_answer = false;
  // Leave out Content-Length (the body ends when the connection closes).
  bool no_length = false;
};

class LocalServer {
 public:
  using Handler = std::function<Reply(const Request&)>;
  enum class Transport { plain, tls_self_signed };

  explicit LocalServer(Handler handler, Transport transport = Transport::plain);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT", followed by path.
  std::string url(const std::string& path = "") const;
  std::vector<Request> requests() const;

 private:
  void serve();
  void handle(platform::UniqueFd connection);

  Handler handler_;
  Transport transport_;
  platform::UniqueFd listen_fd_;
  std::uint16_t port_ = 0;
  void* tls_ = nullptr;  // SSL_CTX
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<platform::UniqueFd> held_;  // connections left unanswered
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
std::uint16_t closed_port();

}  // namespace mervane::test
