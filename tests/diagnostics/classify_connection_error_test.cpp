/*
 * Feeds hand-built HTTP errors to the classifier and compares the class each one gets, then pins
 * the exact JSON text of a diagnosis. No connection is opened: a table pairs every error with its
 * expected class, and one loop runs them all.
 */
#include "diagnostics/classify_connection_error.hpp"

#include <gtest/gtest.h>

namespace mervane::diagnostics {
namespace {

using http::ErrorKind;
using enum ConnectionErrorClass;

// The message is the same for every row built here, so only the causes can make their classes
// differ.
http::HttpError connect_error(std::vector<std::string> causes) {
  return {.connect = true,
          .message = "error sending request for url (https://u/)",
          .causes = std::move(causes)};
}

// Rows that fit two rules fix which one wins: a time-out that also says "certificate" stays
// ConnectionTimeout, and "certificate" beside "Connection refused" gives TlsHandshakeFailed.
// Without the connect flag, TLS words count in the error's own message but not in a cause.
TEST(ClassifyConnectionError, FollowsTheRulesInOrder) {
  const struct {
    const char* what;
    http::HttpError error;
    ConnectionErrorClass expected;
  } cases[] = {
      {"time-out wins over everything",
       {.timeout = true, .connect = true, .message = "certificate"},
       ConnectionTimeout},
      {"tls words", connect_error({"SSL certificate problem: self-signed certificate"}),
       TlsHandshakeFailed},
      {"tls words before refused", connect_error({"certificate", "Connection refused"}),
       TlsHandshakeFailed},
      {"dns in any letter case", connect_error({"lookup failed", "No Such Host is known"}),
       DnsResolutionFailed},
      {"resolve", connect_error({"Could not resolve host: updates.invalid"}), DnsResolutionFailed},
      {"refused through proxy",
       connect_error({"error connecting to the proxy", "Connection refused"}),
       ProxyConnectionRefused},
      {"reset", connect_error({"Connection reset by peer"}), ConnectionRefused},
      {"no keyword still a connect failure", connect_error({"something odd"}), ConnectionRefused},
      {"status",
       {.kind = ErrorKind::status, .message = "HTTP status client error (404)"},
       HttpError},
      {"body",
       {.kind = ErrorKind::body, .message = "request or response body error"},
       InvalidResponse},
      {"decode",
       {.kind = ErrorKind::decode, .message = "error decoding response body"},
       InvalidResponse},
      {"other with TLS in its own message",
       {.message = "builder error: TLS backend"},
       TlsHandshakeFailed},
      {"other with TLS only in a cause",
       {.message = "builder error", .causes = {"ssl"}},
       NetworkError},
      {"other", {.kind = ErrorKind::builder, .message = "builder error"}, NetworkError},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_connection_error(c.error), c.expected) << c.what;
}

// The comparison is on text, so key order and the absence of spaces matter too.
TEST(SerializeConnectionDiagnosis, CompactKeysInDeclaredOrder) {
  // Unset optionals must appear as null rather than be left out.
  EXPECT_EQ(serialize_connection_diagnosis({}),
            R"({"proxy_used":false,"tls_ok":false,"http_status":null,"error_code":null})");
  EXPECT_EQ(serialize_connection_diagnosis(
                {.proxy_used = true, .tls_ok = true, .http_status = 404, .error_code = HttpError}),
            R"({"proxy_used":true,"tls_ok":true,"http_status":404,"error_code":"HttpError"})");
}

}  // namespace
}  // namespace mervane::diagnostics
