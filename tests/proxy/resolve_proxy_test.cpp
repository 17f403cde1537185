/*
 * Checks the order in which proxy sources are consulted, the log lines this produces, and the
 * separate report that shows the sources' raw answers. FakeSources stands in for the system: its
 * members are the fixed answers, and its lookup records the questions so that tests can compare
 * their order. Resolving asks WPAD first, then the configured script, then the static list, and
 * otherwise connects directly; the report asks WPAD last.
 */
#include "proxy/resolve_proxy.hpp"

#include <gtest/gtest.h>

#include "log/log_capture.hpp"

namespace mervane::proxy {
namespace {

const std::string kUrl = "https://updates.test/latest.json";

// Detection sources with fixed answers; records what the lookups were asked.
struct FakeSources {
  // Left unset, this stands for settings that could not be read, which is different from settings
  // that are present but empty.
  std::optional<IeProxyConfig> config{};
  std::optional<std::string> wpad{};
  std::optional<std::string> pac{};
  std::vector<std::string> asked{};

  // The returned functions refer to this object, so it has to outlive them.
  ProxySources sources() {
    return {.read_config = [this] { return config; },
            .lookup =
                [this](const std::string& url, bool auto_detect,
                       const std::optional<std::string>& pac_url) {
                  EXPECT_EQ(url, kUrl);
                  // Detection is recorded as "wpad" and a script lookup as "pac" with its address,
                  // so one list shows both the order and the exact text passed on.
                  asked.push_back(auto_detect ? "wpad" : "pac " + pac_url.value_or("?"));
                  return auto_detect ? wpad : pac;
                }};
  }
};

std::vector<std::string> info_lines(const log::Capture& capture) {
  std::vector<std::string> out;
  for (const auto& record : capture.records()) {
    // The first "] " in a record follows the level, because the target and the level are joined by
    // "][" without a space. Cutting there turns "[app_lib::proxy::win][INFO] [proxy] x" into
    // "[proxy] x".
    if (record.find("][INFO] ") != std::string::npos)
      out.push_back(record.substr(record.find("] ") + 2));
  }
  return out;
}

TEST(ResolveProxy, WpadDecidesFirstAndLogsTheChoiceBeforeTheSource) {
  FakeSources fake{.config = IeProxyConfig{.proxy = "static:1"},
                   .wpad = "proxy1:8080; proxy2:8080"};
  log::Capture capture;
  EXPECT_EQ(resolve_proxy(kUrl, fake.sources()), "http://proxy1:8080");
  EXPECT_EQ(info_lines(capture),
            (std::vector<std::string>{"[proxy] 先頭プロキシを選択: http://proxy1:8080",
                                      "[proxy] WPAD で検出: http://proxy1:8080"}));
  // The static entry is configured as well, but an answer from WPAD ends the search without
  // another lookup.
  EXPECT_EQ(fake.asked, std::vector<std::string>{"wpad"});
}

TEST(ResolveProxy, ASingleEntryWithSchemeIsKeptWithoutChoiceLine) {
  FakeSources fake{.wpad = "https://secure-proxy:443"};
  log::Capture capture;
  EXPECT_EQ(resolve_proxy(kUrl, fake.sources()), "https://secure-proxy:443");
  EXPECT_EQ(info_lines(capture),
            std::vector<std::string>{"[proxy] WPAD で検出: https://secure-proxy:443"});
}

TEST(ResolveProxy, PacAddressIsTrimmedBeforeItIsLoggedAndAsked) {
  FakeSources fake{.config = IeProxyConfig{.auto_config_url = "  http://pac.test/proxy.pac \t"},
                   .pac = "p:3128"};
  log::Capture capture;
  EXPECT_EQ(resolve_proxy(kUrl, fake.sources()), "http://p:3128");
  EXPECT_EQ(fake.asked, (std::vector<std::string>{"wpad", "pac http://pac.test/proxy.pac"}));
  // The script's answer has one entry, so no line about choosing the first proxy appears between
  // these two.
  EXPECT_EQ(info_lines(capture),
            (std::vector<std::string>{"[proxy] PAC URL を検出: http://pac.test/proxy.pac",
                                      "[proxy] PAC で解決: http://p:3128"}));
}

TEST(ResolveProxy, FallsBackToTheStaticListWhenThePacYieldsNothing) {
  FakeSources fake{.config = IeProxyConfig{.auto_config_url = "http://pac.test/x.pac",
                                           .proxy = "http=a:80;https=b:443"}};
  log::Capture capture;
  // The fake's script answer is unset, so the static list is used; its first entry is "http=a:80",
  // which gets the scheme in front.
  EXPECT_EQ(resolve_proxy(kUrl, fake.sources()), "http://http=a:80");
  EXPECT_EQ(info_lines(capture).back(), "[proxy] 静的プロキシ設定を使用: http://http=a:80");
}

TEST(ResolveProxy, DirectWhenNothingIsConfiguredOrTheSettingsAreUnreadable) {
  {
    // The detection flag alone does not count as a configured proxy: WPAD was already asked and
    // gave nothing.
    FakeSources fake{.config = IeProxyConfig{.auto_detect = true}};
    log::Capture capture;
    EXPECT_EQ(resolve_proxy(kUrl, fake.sources()), std::nullopt);
    EXPECT_EQ(info_lines(capture),
              std::vector<std::string>{"[proxy] プロキシ設定なし、直接接続を使用"});
  }
  {
    // The result is the same direct connection, but the log has to tell unreadable settings from
    // empty ones.
    FakeSources fake;
    log::Capture capture;
    EXPECT_EQ(resolve_proxy(kUrl, fake.sources()), std::nullopt);
    EXPECT_EQ(info_lines(capture),
              std::vector<std::string>{"[proxy] IE プロキシ設定の取得に失敗、直接接続を使用"});
  }
}

TEST(ProxyDetectionReport, ListsEverySourceRawWithWpadLast) {
  FakeSources empty{.config = IeProxyConfig{}};
  EXPECT_EQ(
      proxy_detection_report(kUrl, empty.sources()),
      (std::vector<std::string>{"IE設定取得: auto_detect=false, auto_config_url=None, proxy=None",
                                "WPAD結果: None"}));

  // Unreadable settings do not stop the WPAD lookup, and its answer is shown whole instead of
  // being cut to the first entry.
  FakeSources unreadable{.wpad = "w:1;w:2"};
  EXPECT_EQ(proxy_detection_report(kUrl, unreadable.sources()),
            (std::vector<std::string>{"IE設定取得: 失敗", "WPAD結果: Some(\"w:1;w:2\")"}));

  // The address is reported with its spaces as stored, while the lookup gets it trimmed.
  FakeSources full{.config = IeProxyConfig{.auto_detect = true,
                                           .auto_config_url = " http://pac/x.pac ",
                                           .proxy = "s:3"},
                   .pac = "p:8080"};
  log::Capture capture;
  EXPECT_EQ(proxy_detection_report(kUrl, full.sources()),
            (std::vector<std::string>{"IE設定取得: auto_detect=true, auto_config_url=Some(\" "
                                      "http://pac/x.pac \"), proxy=Some(\"s:3\")",
                                      "PAC解決結果 (http://pac/x.pac): Some(\"p:8080\")",
                                      "静的プロキシ: s:3", "WPAD結果: None"}));
  EXPECT_EQ(full.asked, (std::vector<std::string>{"pac http://pac/x.pac", "wpad"}));
  // The report does not choose a proxy, so nothing may reach the log, not even the line about
  // taking the first entry.
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace mervane::proxy
