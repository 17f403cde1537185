// Runs a PAC script (JavaScript defining FindProxyForURL) in a fresh JavaScriptCore context with
// the standard helper functions, bounded in time so that a script that loops or waits on name
// look-ups cannot hold its caller.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace mervane::proxy {

// What FindProxyForURL(url, host) returned, e.g. "PROXY a:8080; DIRECT"; none when the script does
// not load, throws, returns no string or runs past time_limit.
std::optional<std::string> run_pac_script(const std::string& script, const std::string& url,
                                          const std::string& host,
                                          std::chrono::milliseconds time_limit);

// The proxy list of a PAC answer in the "host:port;host:port" form: PROXY/HTTP entries as
// host:port, HTTPS and SOCKS entries with their scheme. DIRECT ends the list (what follows it is a
// fallback that a direct connection never reaches); none when no proxy precedes it.
std::optional<std::string> proxy_list_from_pac_answer(const std::string& answer);

}  // namespace mervane::proxy
