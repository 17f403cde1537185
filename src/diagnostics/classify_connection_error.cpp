/*
 * Tests the evidence in a fixed order: the time-out flag, then the connect flag refined by
 * keywords, then the failing stage. The first match wins, so moving a test changes the result.
 * Keywords are searched in lower-cased text and must be written in lower case.
 */
#include "diagnostics/classify_connection_error.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace mervane::diagnostics {
namespace {

// The root locale keeps the result independent of the user's language; Turkish rules would turn
// "I" into a dotless letter and miss "verify".
std::string lower(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> words) {
  for (auto word : words) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

ConnectionErrorClass classify_connection_error(const http::HttpError& error) {
  using enum ConnectionErrorClass;
  if (error.timeout) return ConnectionTimeout;
  if (error.connect) {
    const std::string text = lower(error.detailed_text());
    // Tried before the refusal words, so "handshake failed: connection reset" is a TLS failure.
    if (contains_any(text, {"tls", "ssl", "certificate", "handshake", "schannel", "cert", "verify",
                            "trust"})) {
      return TlsHandshakeFailed;
    }
    if (contains_any(
            text, {"dns", "resolve", "getaddrinfo", "no such host", "name or service not known"})) {
      return DnsResolutionFailed;
    }
    if (contains_any(text, {"refused", "connection reset"})) {
      return text.find("proxy") != std::string::npos ? ProxyConnectionRefused : ConnectionRefused;
    }
    return ConnectionRefused;
  }
  if (error.kind == http::ErrorKind::status) return HttpError;
  if (error.kind == http::ErrorKind::body || error.kind == http::ErrorKind::decode)
    return InvalidResponse;
  // Only the outer message is searched here, not the causes.
  return contains_any(lower(error.message), {"tls", "ssl", "certificate"}) ? TlsHandshakeFailed
                                                                           : NetworkError;
}

}  // namespace mervane::diagnostics
