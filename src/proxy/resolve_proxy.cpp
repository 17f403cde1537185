/*
 * Asks the proxy sources one after another and returns the first usable answer as a single URL.
 * resolve_proxy stops at the first source that yields a list, while proxy_detection_report asks
 * each one and shows the unreduced values. Both reach the system only through ProxySources, so
 * other functions can be put in its place.
 */
#include "proxy/resolve_proxy.hpp"

#include "log/log.hpp"
#include "proxy/pick_first_proxy.hpp"
#include "proxy/proxy_log.hpp"
#include "proxy/proxy_text.hpp"

namespace mervane::proxy {

std::optional<std::string> resolve_proxy(const std::string& url, const ProxySources& sources) {
  // WPAD goes first whatever the settings say about auto-detection.
  if (const auto wpad = sources.lookup(url, true, std::nullopt)) {
    auto proxy = pick_first_proxy(*wpad);
    log::info(kLogTarget, "[proxy] WPAD で検出: " + proxy);
    return proxy;
  }
  // Reached also when a WPAD script was found but answered DIRECT, since the lookup gives none for
  // that too.
  const auto config = sources.read_config();
  if (!config) {
    log::info(kLogTarget, "[proxy] IE プロキシ設定の取得に失敗、直接接続を使用");
    return std::nullopt;
  }
  const auto shown = [](const std::optional<std::string>& text) {
    return text ? *text : std::string("(なし)");
  };
  log::debug(kLogTarget, "[proxy] IE設定: auto_config_url=" + shown(config->auto_config_url) +
                             ", static_proxy=" + shown(config->proxy));
  // The record's auto_detect flag is not consulted here, because WPAD has been tried by now. The
  // lookup below passes false so that it is not tried twice.
  if (config->auto_config_url) {
    const std::string pac_url(trim_unicode_space(*config->auto_config_url));
    log::info(kLogTarget, "[proxy] PAC URL を検出: " + pac_url);
    if (const auto list = sources.lookup(url, false, pac_url)) {
      auto proxy = pick_first_proxy(*list);
      log::info(kLogTarget, "[proxy] PAC で解決: " + proxy);
      return proxy;
    }
  }
  // A PAC address that gave no list ends up here as well. read_ie_proxy_config never fills both
  // the address and the list, but another read_config may, and then the list serves as the
  // fallback.
  if (!config->proxy) {
    log::info(kLogTarget, "[proxy] プロキシ設定なし、直接接続を使用");
    return std::nullopt;
  }
  auto proxy = pick_first_proxy(*config->proxy);
  log::info(kLogTarget, "[proxy] 静的プロキシ設定を使用: " + proxy);
  return proxy;
}

std::vector<std::string> proxy_detection_report(const std::string& url,
                                                const ProxySources& sources) {
  std::vector<std::string> lines;
  const auto config = sources.read_config();
  if (!config) {
    lines.push_back("IE設定取得: 失敗");
  } else {
    lines.push_back(std::string("IE設定取得: auto_detect=") +
                    (config->auto_detect ? "true" : "false") + ", auto_config_url=" +
                    debug_form(config->auto_config_url) + ", proxy=" + debug_form(config->proxy));
    if (config->auto_config_url) {
      const std::string pac_url(trim_unicode_space(*config->auto_config_url));
      lines.push_back("PAC解決結果 (" + pac_url +
                      "): " + debug_form(sources.lookup(url, false, pac_url)));
    }
    if (config->proxy) lines.push_back("静的プロキシ: " + *config->proxy);
  }
  // Asked even when the settings could not be read, as WPAD does not depend on them.
  lines.push_back("WPAD結果: " + debug_form(sources.lookup(url, true, std::nullopt)));
  return lines;
}

}  // namespace mervane::proxy
