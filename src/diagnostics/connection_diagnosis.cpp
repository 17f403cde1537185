/*
 * Turns a diagnosis into text. The JSON comes from a format string without escaping, which holds
 * because the only text inserted is a name from name_of, made of plain letters.
 */
#include "diagnostics/connection_diagnosis.hpp"

#include "fmt/format.h"

namespace mervane::diagnostics {

std::string_view name_of(ConnectionErrorClass value) {
  switch (value) {
    case ConnectionErrorClass::TlsHandshakeFailed:
      return "TlsHandshakeFailed";
    case ConnectionErrorClass::ConnectionTimeout:
      return "ConnectionTimeout";
    case ConnectionErrorClass::DnsResolutionFailed:
      return "DnsResolutionFailed";
    case ConnectionErrorClass::ProxyConnectionRefused:
      return "ProxyConnectionRefused";
    case ConnectionErrorClass::ConnectionRefused:
      return "ConnectionRefused";
    case ConnectionErrorClass::HttpError:
      return "HttpError";
    case ConnectionErrorClass::InvalidResponse:
      return "InvalidResponse";
    case ConnectionErrorClass::NetworkError:
      return "NetworkError";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so the compiler
  // can warn about a new enumerator without a name.
  return "NetworkError";
}

std::string serialize_connection_diagnosis(const ConnectionDiagnosis& diagnosis) {
  const std::string status =
      diagnosis.http_status ? std::to_string(*diagnosis.http_status) : "null";
  const std::string code =
      diagnosis.error_code ? fmt::format("\"{}\"", name_of(*diagnosis.error_code)) : "null";
  // Doubled braces print as single ones. A 404 answer without a proxy gives
  // {"proxy_used":false,"tls_ok":true,"http_status":404,"error_code":"HttpError"}.
  return fmt::format(R"({{"proxy_used":{},"tls_ok":{},"http_status":{},"error_code":{}}})",
                     diagnosis.proxy_used, diagnosis.tls_ok, status, code);
}

}  // namespace mervane::diagnostics
