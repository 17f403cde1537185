// A failed HTTP exchange, described the way callers need to judge it: whether it ran out of time,
// whether the connection never came about, which stage failed, and the messages of the layers
// below (outermost first) so that a log line can show the whole story.
#pragma once

#include <string>
#include <vector>

namespace mervane::http {

enum class ErrorKind { builder, request, status, body, decode, redirect };

struct HttpError {
  bool timeout = false;
  // Resolving the name, connecting, the proxy tunnel or the TLS handshake failed.
  bool connect = false;
  ErrorKind kind = ErrorKind::request;
  // Names the failing stage, e.g. "error sending request for url (https://host/latest.json)".
  std::string message{};
  std::vector<std::string> causes{};

  // The message and every cause, joined by ": ".
  std::string detailed_text() const;
};

}  // namespace mervane::http
