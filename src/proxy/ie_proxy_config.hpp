// The user's desktop proxy settings (GSettings "org.gnome.system.proxy"), reduced to the three
// things the detection needs: whether to auto-detect, a PAC address, and a static proxy list.
#pragma once

#include <optional>
#include <string>

namespace mervane::proxy {

struct IeProxyConfig {
  bool auto_detect = false;
  std::optional<std::string> auto_config_url{};
  // Entries separated by ";", e.g. "proxy1:8080;proxy2:8080".
  std::optional<std::string> proxy{};
};

// Mode "auto" without an address means auto-detection, "auto" with an address a PAC script,
// "manual" the static list made of the https, http and socks entries (in that order); mode "none"
// gives an empty record. None when the settings schema is not installed.
std::optional<IeProxyConfig> read_ie_proxy_config();

}  // namespace mervane::proxy
