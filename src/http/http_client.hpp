// The one HTTP client of the native side (libcurl with the system's TLS and CA store). A client is
// built from its settings once and then makes GET requests, each bounded by a total time-out.
// Failures come back as HttpError values; a status outside 2xx is an error only where said.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "http/http_error.hpp"

namespace mervane::http {

// A proxy URL that passed validation; only `make_proxy` produces one.
class Proxy {
 public:
  const std::string& url() const { return url_; }

 private:
  explicit Proxy(std::string url) : url_(std::move(url)) {}
  std::string url_;
  friend std::expected<Proxy, HttpError> make_proxy(const std::string& url);
};

// Accepts http, https, socks4, socks4a, socks5 and socks5h proxies with a host name.
std::expected<Proxy, HttpError> make_proxy(const std::string& url);

// Automatic: the proxy environment variables (http_proxy, https_proxy, all_proxy, no_proxy).
struct AutomaticProxy {};
// No proxy at all, the environment included.
struct NoProxy {};
using ProxyChoice = std::variant<AutomaticProxy, NoProxy, Proxy>;

struct ClientSettings {
  std::chrono::milliseconds timeout{30000};
  std::string user_agent{};
  ProxyChoice proxy = AutomaticProxy{};
  std::vector<std::pair<std::string, std::string>> headers{};
  // Only these URL schemes may be requested (redirects included).
  std::string allowed_schemes = "http,https";
};

struct Response {
  int status = 0;
  std::string body{};
};

// What a streamed download reports: the head (status, length when announced) once, then chunks.
struct StreamHandlers {
  std::function<void(int status, std::optional<std::uint64_t> content_length)> on_head{};
  // Returning false stops the transfer; the request then fails with a body error.
  std::function<bool(std::span<const char> chunk)> on_chunk{};
};

// Makes every request of this process that starts afterwards trust only the certificate
// authorities in `ca_file` (PEM) instead of the system's store. For test hosts, whose HTTPS peers
// are servers of the test; the application never calls it.
void trust_only_certificate_authorities(std::string ca_file);

class Client {
 public:
  static std::expected<Client, HttpError> build(ClientSettings settings);

  // GET that completes once the final answer's status line and headers have arrived; the body is
  // not read. Any status is a success.
  std::expected<int, HttpError> fetch_head(const std::string& url) const;

  // GET of the whole body. A status outside 2xx and a body longer than max_body are errors.
  std::expected<Response, HttpError> get(const std::string& url, std::size_t max_body) const;

  // GET whose body is handed over chunk by chunk. A status outside 2xx is an error (no chunks).
  std::expected<void, HttpError> stream(const std::string& url,
                                        const StreamHandlers& handlers) const;

 private:
  explicit Client(ClientSettings settings) : settings_(std::move(settings)) {}
  ClientSettings settings_;
};

}  // namespace mervane::http
