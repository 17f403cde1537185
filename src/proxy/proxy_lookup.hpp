// Which proxy a URL should go through according to automatic configuration: WPAD (a script at
// http://wpad.<domain>/wpad.dat found through DNS) and/or a PAC script at a given address. The
// script is fetched directly, never through a proxy, and run with a bounded time.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mervane::proxy {

// The proxy list ("host:port;host:port") for url, or none: no script found or loadable, the
// script failed, or it answered DIRECT. With auto_detect the first WPAD script found decides;
// only when none is found is pac_url asked.
std::optional<std::string> get_proxy_for_url(const std::string& url, bool auto_detect,
                                             const std::optional<std::string>& pac_url);

// The proxy list that the PAC script at script_url gives for url, or none.
std::optional<std::string> proxy_from_script_at(const std::string& script_url,
                                                const std::string& url);

// WPAD addresses to try for a host's fully qualified name, most specific first:
// "pc.lab.example.com" gives wpad.lab.example.com and wpad.example.com. A top-level domain is never
// asked (anyone could answer for wpad.com), nor is anything for a name without a domain.
std::vector<std::string> wpad_script_urls(const std::string& fqdn);

// This machine's fully qualified name, as far as the resolver knows it.
std::string own_fqdn();

}  // namespace mervane::proxy
