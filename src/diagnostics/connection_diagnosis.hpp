// What the connection diagnostic found out about reaching the update manifest, and the causes a
// failed connection is sorted into. The page turns the cause into a message for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mervane::diagnostics {

enum class ConnectionErrorClass {
  TlsHandshakeFailed,
  ConnectionTimeout,
  DnsResolutionFailed,
  ProxyConnectionRefused,
  ConnectionRefused,
  HttpError,
  InvalidResponse,
  NetworkError,
};

// "TlsHandshakeFailed" and so on: the JSON and the log form alike.
std::string_view name_of(ConnectionErrorClass value);

struct ConnectionDiagnosis {
  bool proxy_used = false;
  // An HTTP answer arrived on the first request.
  bool tls_ok = false;
  std::optional<std::uint16_t> http_status{};
  std::optional<ConnectionErrorClass> error_code{};
};

// {"proxy_used":…,"tls_ok":…,"http_status":…,"error_code":…} without white space.
std::string serialize_connection_diagnosis(const ConnectionDiagnosis& diagnosis);

}  // namespace mervane::diagnostics
