// The crash-report destination ("DSN"): scheme://public_key@host[:port][/path]/project_id.
// Parsing it gives the envelope address and the authentication header of every upload.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace mervane::crash {

struct Dsn {
  std::string scheme;  // "https" or "http"
  std::string public_key;
  std::string host;        // with ":port" when one was given
  std::string path;        // prefix before the project id, "" or "/prefix"
  std::string project_id;  // digits
  std::string text;        // the destination as given

  // <scheme>://<host><path>/api/<project>/envelope/
  std::string envelope_url() const;
  // The X-Sentry-Auth header value for a client named `client` ("name/version").
  std::string auth_header(std::string_view client) const;
};

// Fails with "invalid value for DSN" on anything that is not such an address.
std::expected<Dsn, std::string> parse_dsn(std::string_view text);

}  // namespace mervane::crash
