/*
 * Splits a crash-report destination into its parts from left to right and builds the upload
 * address and the authentication header from them. Each step cuts its part off the remaining text
 * and checks it, and every failure gives the same error, so a returned Dsn has passed all the
 * checks.
 */
#include "crash/dsn.hpp"

#include <algorithm>
#include <cctype>

namespace mervane::crash {
namespace {

// Empty text fails. The cast matters because the character functions are undefined for negative
// char values.
bool all_of(std::string_view text, int (*pred)(int)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [pred](char c) {
    return pred(static_cast<unsigned char>(c)) != 0;
  });
}

bool valid_port(std::string_view port) {
  // The order matters: with at most five digits, std::stoul can neither fail to parse nor
  // overflow.
  return all_of(port, &isdigit) && port.size() <= 5 && std::stoul(std::string(port)) <= 65535;
}

// A name or IPv4 address, or an IPv6 address in brackets; either with an optional ":port".
bool valid_host(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  // Kept apart from `port` so that a colon with nothing after it is refused instead of passing as
  // "no port".
  bool has_port = false;
  if (host.starts_with('[')) {
    auto close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    name = host.substr(1, close - 1);
    if (!std::all_of(name.begin(), name.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        }))
      return false;
    // For "[::1]:8080" the name is "::1" and this is ":8080"; anything but a port after the
    // bracket is refused.
    std::string_view after = host.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      port = after.substr(1);
      has_port = true;
    }
  } else {
    if (auto colon = host.find(':'); colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      name = host.substr(0, colon);
      has_port = true;
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
        }))
      return false;
  }
  return !has_port || valid_port(port);
}

}  // namespace

std::string Dsn::envelope_url() const {
  return scheme + "://" + host + path + "/api/" + project_id + "/envelope/";
}

std::string Dsn::auth_header(std::string_view client) const {
  return "Sentry sentry_version=7, sentry_key=" + public_key +
         ", sentry_client=" + std::string(client);
}

std::expected<Dsn, std::string> parse_dsn(std::string_view text) {
  const auto invalid = std::unexpected(std::string("invalid value for DSN"));
  Dsn dsn;
  dsn.text = text;
  auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return invalid;
  dsn.scheme = text.substr(0, scheme_end);
  if (dsn.scheme != "https" && dsn.scheme != "http") return invalid;
  std::string_view rest = text.substr(scheme_end + 3);
  if (rest.find_first_of("?#") != std::string_view::npos) return invalid;

  auto at = rest.find('@');
  if (at == std::string_view::npos) return invalid;
  std::string_view user = rest.substr(0, at);
  // A secret key after ":" is an old form; it is never sent, only the public key is.
  user = user.substr(0, user.find(':'));
  if (!all_of(user, &isalnum)) return invalid;
  dsn.public_key = user;
  rest = rest.substr(at + 1);

  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return invalid;
  if (!valid_host(rest.substr(0, slash))) return invalid;
  dsn.host = rest.substr(0, slash);

  std::string_view path = rest.substr(slash);
  if (path.ends_with('/')) path.remove_suffix(1);
  // "/prefix/42/" has become "/prefix/42": project "42", path "/prefix". For "/42" the path is
  // empty. A lone "/" leaves nothing, so rfind() gives npos, `last + 1` wraps to 0 and the empty
  // project is refused before `last` is used again.
  auto last = path.rfind('/');
  std::string_view project = path.substr(last + 1);
  if (!all_of(project, &isdigit)) return invalid;
  dsn.project_id = project;
  dsn.path = path.substr(0, last);
  return dsn;
}

}  // namespace mervane::crash
