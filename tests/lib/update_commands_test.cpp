// The update commands as the page reaches them through the test host: proxy detection from the
// desktop's settings, the connection diagnostic and the updater plugin, with every network peer
// on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../updater/signing_fixture.hpp"
#include "local_server.hpp"
#include "testhost_process.hpp"

namespace {

using mervane::test::LocalServer;
using mervane::test::Reply;
using mervane::test::Request;
using mervane::testing::TestHostProcess;
using nlohmann::json;
using Env = std::vector<std::pair<std::string, std::string>>;

// A port that was free a moment ago: nothing listens there.
std::uint16_t closed_port() {
  std::uint16_t port = 0;
  {
    // The probe serves nobody; it only makes the system choose a free port, and the end of the
    // inner block closes its listener.
    LocalServer probe([](const Request&) { return Reply{}; });
    port = probe.port();
  }
  return port;
}

// Errors arrive as a JSON string, so the body "no url" with its quotes comes back without them.
// Parsing is told not to throw: a body that is not JSON, or is JSON of another kind, is returned
// as it stands and shows up in the failed comparison.
std::string error_text(const mervane::testing::HttpResponse& response) {
  const auto value = json::parse(response.body, nullptr, false);
  return value.is_string() ? value.get<std::string>() : response.body;
}

TEST(UpdateProxyCommands, PacAddressFromTheDesktopSettingsGivesTheScriptsFirstProxy) {
  LocalServer pac([](const Request&) {
    return Reply{.body =
                     "function FindProxyForURL(url, host) {\n"
                     "  if (dnsDomainIs(host, \".example.test\")) return \"PROXY corp-proxy:3128; "
                     "DIRECT\";\n"
                     "  return \"DIRECT\";\n}\n",
                 .headers = {{"Content-Type", "application/x-ns-proxy-autoconfig"}}};
  });
  // The host has to exist first, because the path of the settings file comes from its home folder.
  // No command is called until that file is written.
  TestHostProcess host(Env{{"GSETTINGS_BACKEND", "keyfile"}});
  // The keyfile backend keeps the desktop settings in the host's own configuration folder.
  const auto keyfile = host.home() / "config" / "glib-2.0" / "settings" / "keyfile";
  std::filesystem::create_directories(keyfile.parent_path());
  // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before the first call.
  std::ofstream(keyfile) << "[system/proxy]\nmode='auto'\nautoconfig-url='" << pac.url("/proxy.pac")
                         << "'\n";

  // The host name ends in .example.test, so the script answers "PROXY corp-proxy:3128; DIRECT".
  // The expected value is the first entry alone, rewritten as an http address.
  auto response =
      host.call("resolve_update_proxy", R"({"url":"https://updates.example.test/latest.json"})");
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_EQ(json::parse(response.body), "http://corp-proxy:3128");

  // This host falls through to the script's plain DIRECT, which the command reports as JSON null
  // and not as an empty string.
  response = host.call("resolve_update_proxy", R"({"url":"https://elsewhere.test/latest.json"})");
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_TRUE(json::parse(response.body).is_null());

  response =
      host.call("debug_proxy_detection", R"({"url":"https://updates.example.test/latest.json"})");
  ASSERT_EQ(response.status, 200) << response.body;
  const auto lines = json::parse(response.body);
  ASSERT_TRUE(lines.is_array());
  ASSERT_GE(lines.size(), 3u) << lines;
  EXPECT_EQ(lines[0], "IE設定取得: auto_detect=false, auto_config_url=Some(\"" +
                          pac.url("/proxy.pac") + "\"), proxy=None");
  EXPECT_NE(lines[1].get<std::string>().find("corp-proxy:3128"), std::string::npos) << lines;
  EXPECT_TRUE(lines.back().get<std::string>().starts_with("WPAD結果: ")) << lines;

  EXPECT_EQ(
      error_text(host.call("resolve_update_proxy", "{}")),
      "invalid args `url` for command `resolve_update_proxy`: command resolve_update_proxy missing "
      "required key url");
}

TEST(DiagnoseUpdateConnection, ReportsTheCauseAsTheDiagnosisJson) {
  LocalServer missing([](const Request&) { return Reply{.status = 404, .body = "not here"}; });
  struct Case {
    std::string endpoint;
    json expected;
  };
  // In the first case the connection is refused, so there is no status at all. In the second the
  // server answers 404 over plain http and tls_ok is still expected to be true, so that field does
  // not mean that encryption was used.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json",
       {{"proxy_used", false},
        {"tls_ok", false},
        {"http_status", nullptr},
        {"error_code", "ConnectionRefused"}}},
      {missing.url("/latest.json"),
       {{"proxy_used", false},
        {"tls_ok", true},
        {"http_status", 404},
        {"error_code", "HttpError"}}},
  };
  for (const auto& c : cases) {
    // The endpoint reaches the host through its environment, so each case needs a host of its own.
    // The memory backend keeps the settings of the desktop running the test out of it, on which
    // proxy_used being false depends.
    TestHostProcess host(
        Env{{"GSETTINGS_BACKEND", "memory"}, {"MERVANE_TEST_UPDATE_ENDPOINT", c.endpoint}});
    const auto response = host.call("diagnose_update_connection");
    ASSERT_EQ(response.status, 200) << response.body;
    // Whole objects are compared, so a missing or an additional field fails as well as a wrong
    // value.
    EXPECT_EQ(json::parse(response.body), c.expected) << c.endpoint;
  }
}

// Gives each test a signing key, a small package and a server that offers both manifest and
// package. A test starts a host with the server's address and the public key, fills `published`,
// and only then calls the check command.
class UpdaterPlugin : public ::testing::Test {
 protected:
  static std::string platform() {
    utsname name{};
    uname(&name);
    // The manifest is keyed by system and machine, for example linux-x86_64, so it has to name the
    // machine the test runs on.
    return std::string("linux-") + name.machine;
  }

  // The signature is a parameter so that a test can offer a package signed by a key the host does
  // not know. It goes into the JSON in base64.
  std::string manifest(const std::string& version, const std::string& signature) const {
    return json{{"version", version},
                {"notes", "Fixes"},
                {"pub_date", "2025-01-31T00:00:00Z"},
                {"platforms",
                 {{platform(),
                   {{"url", server.url("/package.tar.gz")},
                    {"signature", mervane::test::base64(signature)}}}}}}
        .dump();
  }

  // The server is declared last on purpose: members are destroyed in reverse order, so its thread
  // has ended before the strings its handler reads are gone.
  mervane::test::SigningKey signer = mervane::test::SigningKey::make();
  std::string package = mervane::test::gzip_tar({{"mervane-testhost", "#!/bin/sh\n", 0755}});
  std::string published;
  LocalServer server{[this](const Request& request) {
    // The text is read at the time of the request, so a test can publish another version between
    // two calls to the same host.
    if (request.target == "/latest.json") return Reply{.body = published};
    if (request.target == "/package.tar.gz") return Reply{.body = package};
    return Reply{.status = 404};
  }};
};

TEST_F(UpdaterPlugin, CheckAnswersAHandleOrNullAgainstTheRunningVersion) {
  TestHostProcess host(Env{{"MERVANE_TEST_UPDATE_ENDPOINT", server.url("/latest.json")},
                           {"MERVANE_TEST_UPDATER_PUBKEY", signer.public_key_file()}});
  published = manifest("0.5.0", signer.sign(package));
  // The command name is percent-encoded for the request path: %3A is the colon and %7C the bar of
  // plugin:updater|check.
  auto response = host.call("plugin%3Aupdater%7Ccheck", R"({"timeout": 5000})");
  ASSERT_EQ(response.status, 200) << response.body;
  const auto update = json::parse(response.body);
  EXPECT_EQ(update["version"], "0.5.0");
  EXPECT_EQ(update["currentVersion"], "0.4.0");
  EXPECT_EQ(update["body"], "Fixes");
  EXPECT_GT(update["rid"].get<int>(), 0);

  // Only the version differs from the first round, and it now equals the running 0.4.0, so the
  // null comes from the comparison of versions and not from a bad signature.
  published = manifest("0.4.0", signer.sign(package));
  response = host.call("plugin%3Aupdater%7Ccheck", "{}");
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_EQ(response.body, "null");
}

TEST_F(UpdaterPlugin, APackageSignedWithAnotherKeyIsRefusedAfterItsProgressEvents) {
  const auto stranger = mervane::test::SigningKey::make();
  TestHostProcess host(Env{{"MERVANE_TEST_UPDATE_ENDPOINT", server.url("/latest.json")},
                           {"MERVANE_TEST_UPDATER_PUBKEY", signer.public_key_file()}});
  published = manifest("0.5.0", stranger.sign(package));
  // The check succeeds although the signature is from a stranger: it is the install step that is
  // expected to refuse it.
  const auto checked = host.call("plugin%3Aupdater%7Ccheck", "{}");
  ASSERT_EQ(checked.status, 200) << checked.body;
  const int rid = json::parse(checked.body)["rid"];

  mervane::testing::HttpResponse installed;
  const std::string events = host.events_during(1500, [&] {
    installed = host.call("plugin%3Aupdater%7Cdownload_and_install", json{{"rid", rid}}.dump());
  });
  EXPECT_EQ(installed.status, 400);
  EXPECT_EQ(error_text(installed), "the update package was signed with another key");
  EXPECT_NE(
      events.find(R"("event":"updater://download-progress","payload":{"data":{"contentLength":)"),
      std::string::npos)
      << events;
  EXPECT_NE(events.find(R"({"data":{"chunkLength":)"), std::string::npos) << events;
  // Finished is expected together with status 400, so the event marks the end of the download and
  // says nothing about a successful install.
  EXPECT_NE(events.find(R"({"event":"Finished"})"), std::string::npos) << events;
  // The application beside the test host is untouched.
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(MERVANE_BINARY_DIR) / "mervane-testhost"));
}

TEST_F(UpdaterPlugin, TheTestHostInstallsOnlyIntoTheTestsOwnFolder) {
  published = manifest("0.5.0", signer.sign(package));
  const Env settings{{"MERVANE_TEST_UPDATE_ENDPOINT", server.url("/latest.json")},
                     {"MERVANE_TEST_UPDATER_PUBKEY", signer.public_key_file()}};
  // Both calls go to the same host, since the rid is handed out by that process's own check.
  // ASSERT macros cannot be used in a lambda that returns a value, so a failed check is only noted
  // here.
  auto install = [](TestHostProcess& host) {
    const auto checked = host.call("plugin%3Aupdater%7Ccheck", "{}");
    EXPECT_EQ(checked.status, 200) << checked.body;
    const int rid = json::parse(checked.body)["rid"];
    return host.call("plugin%3Aupdater%7Cdownload_and_install", json{{"rid", rid}}.dump());
  };

  // Without a folder of the test, a valid package is refused: the build stays as it is.
  TestHostProcess unplaced(settings);
  const auto refused = install(unplaced);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(error_text(refused), "the application folder cannot be found");
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(MERVANE_BINARY_DIR) / "mervane-testhost"));

  const auto folder = unplaced.home() / "app";
  std::filesystem::create_directories(folder);
  // The old text lets the last comparison tell a replaced file from one left alone.
  std::ofstream(folder / "mervane-testhost") << "old";
  Env placed_settings = settings;
  placed_settings.emplace_back("MERVANE_TEST_INSTALL_DIR", folder.string());
  // A second host is needed because the install folder is given in the environment at its
  // creation.
  TestHostProcess placed(placed_settings);
  const auto installed = install(placed);
  EXPECT_EQ(installed.status, 200) << installed.body;
  std::ifstream file(folder / "mervane-testhost");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "#!/bin/sh\n");
}

TEST(UpdaterPluginRefusals, UnconfiguredUngrantedAndUnbuiltCommandsAnswerErrors) {
  // This host gets no settings, so no endpoint is configured, and no check has handed out the rid
  // 7 used below. The four cases fail for four different reasons, which their messages must keep
  // apart.
  TestHostProcess host;
  struct Case {
    std::string name;
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"plugin%3Aupdater%7Ccheck", "{}", "no update endpoint is configured in this build"},
      {"plugin%3Aupdater%7Cdownload_and_install", R"({"rid": 7})", "no checked update has this id"},
      {"plugin%3Aupdater%7Cdownload", "{}",
       "plugin:updater|download is not available in this build"},
      {"plugin%3Aupdater%7Crelaunch", "{}",
       "plugin:updater|relaunch not allowed: the command is not granted to window `main`"},
  };
  for (const auto& c : cases) {
    const auto response = host.call(c.name, c.body);
    EXPECT_EQ(response.status, 400) << c.name;
    EXPECT_EQ(error_text(response), c.error) << c.name;
  }
}

}  // namespace
