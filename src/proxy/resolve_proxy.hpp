// The update proxy: the sources tried in a fixed order (WPAD, the desktop's PAC address, its static
// list) and reduced to one proxy URL or none (direct), plus a report of what each source yields.
// Nothing is remembered between calls; calls from several threads are fine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "proxy/ie_proxy_config.hpp"
#include "proxy/proxy_lookup.hpp"

namespace mervane::proxy {

// Where detection gets its answers; the defaults ask the system.
struct ProxySources {
  std::function<std::optional<IeProxyConfig>()> read_config = read_ie_proxy_config;
  std::function<std::optional<std::string>(const std::string& url, bool auto_detect,
                                           const std::optional<std::string>& pac_url)>
      lookup = get_proxy_for_url;
};

// A proxy URL such as "http://proxy1:8080", or none for a direct connection.
std::optional<std::string> resolve_proxy(const std::string& url, const ProxySources& sources = {});

// One line per source, raw lists as found, WPAD last; writes no log records.
std::vector<std::string> proxy_detection_report(const std::string& url,
                                                const ProxySources& sources = {});

}  // namespace mervane::proxy
