/*
 * Checks where automatic detection looks for a proxy script and what a lookup returns once it has
 * fetched and run one. The scripts come from a local HTTP server or a file, and detection is
 * switched off in the lookups, so the given address is the one source. Failures while loading or
 * running a script all have to end in no proxy rather than an error.
 */
#include "proxy/proxy_lookup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "local_server.hpp"

namespace mervane::proxy {
namespace {

using test::LocalServer;
using test::Reply;
using test::Request;

TEST(WpadScriptUrls, WalksUpTheDomainButNeverToATopLevelDomain) {
  // The host's own label is dropped first, then one more at a time while at least two remain:
  // lab.example.com, example.com, but not com. For pc.com that leaves nothing to ask.
  EXPECT_EQ(wpad_script_urls("pc.lab.example.com"),
            (std::vector<std::string>{"http://wpad.lab.example.com/wpad.dat",
                                      "http://wpad.example.com/wpad.dat"}));
  EXPECT_EQ(wpad_script_urls("pc.example.com."),
            std::vector<std::string>{"http://wpad.example.com/wpad.dat"});
  EXPECT_TRUE(wpad_script_urls("pc.com").empty());
  EXPECT_TRUE(wpad_script_urls("pc").empty());
  EXPECT_TRUE(wpad_script_urls("").empty());
}

TEST(GetProxyForUrl, EvaluatesThePacScriptServedAtTheAddress) {
  LocalServer pac([](const Request& request) {
    if (request.target != "/proxy.pac") return Reply{.status = 404};
    return Reply{.body = R"(function FindProxyForURL(url, host) {
      if (dnsDomainIs(host, ".internal.test")) return "DIRECT";
      if (shExpMatch(url, "https://*")) return "PROXY secure:8443; PROXY backup:8443; DIRECT";
      return "PROXY plain:3128";
    })"};
  });
  const auto pac_url = pac.url("/proxy.pac");
  // The https rule answers with two proxies and DIRECT; the list ends before DIRECT and loses the
  // PROXY keywords.
  EXPECT_EQ(get_proxy_for_url("https://updates.test/latest.json", false, pac_url),
            "secure:8443;backup:8443");
  EXPECT_EQ(get_proxy_for_url("http://updates.test/latest.json", false, pac_url), "plain:3128");
  // The host rule stands first in the script, so this https address gets DIRECT, which comes back
  // as no proxy.
  EXPECT_EQ(get_proxy_for_url("https://app.internal.test/", false, pac_url), std::nullopt);
  EXPECT_EQ(pac.requests().front().header("User-Agent"), "Mervane-Updater");
}

TEST(GetProxyForUrl, NoneWhenTheScriptCannotBeLoadedOrFails) {
  LocalServer pac([](const Request& request) {
    if (request.target == "/broken.pac") return Reply{.body = "function FindProxyForURL( {"};
    if (request.target == "/throws.pac")
      return Reply{.body = "function FindProxyForURL(u, h) { return undefinedThing; }"};
    // The body is a working script on purpose: getting no proxy shows that the 404 status was
    // respected.
    return Reply{.status = 404, .body = "function FindProxyForURL(u, h) { return 'PROXY x:1'; }"};
  });
  for (const std::string path : {"/broken.pac", "/throws.pac", "/missing.pac"}) {
    EXPECT_EQ(get_proxy_for_url("https://u.test/", false, pac.url(path)), std::nullopt) << path;
  }
  // Nothing listens on this port, so fetching the script fails at the connection.
  EXPECT_EQ(get_proxy_for_url("https://u.test/", false,
                              "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/x.pac"),
            std::nullopt);
}

TEST(GetProxyForUrl, ReadsALocalScriptFile) {
  const std::string path = ::testing::TempDir() + "local-" + std::to_string(getpid()) + ".pac";
  // The temporary stream is closed at the end of this statement, so the script is on disk before
  // the lookup reads it.
  std::ofstream(path) << "function FindProxyForURL(u, h) { return 'PROXY file-proxy:81'; }";
  EXPECT_EQ(get_proxy_for_url("https://u.test/", false, "file://" + path), "file-proxy:81");
}

}  // namespace
}  // namespace mervane::proxy
