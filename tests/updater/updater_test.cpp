/*
 * Runs the update flow end to end against a local HTTP server: check, download, verification,
 * installation, and the JSON command layer above them. The fixture's server callback reads
 * published_manifest, served_package and announce_length at each request, so a test sets these
 * fields first and then calls the check. The update it finds is passed to install, which records
 * progress in events, and the test then inspects the files under root. Each fixture test has its
 * own folder and a fresh key pair.
 */
#include "updater/updater.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "local_server.hpp"
#include "signing_fixture.hpp"
#include "updater/updater_commands.hpp"

namespace mervane::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LocalServer;
using test::Reply;
using test::Request;

// A file that can't be opened reads as an empty string, which then fails the comparison with the
// expected content.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An installed application folder, a signed release 0.5.0 and the server that publishes it.
class UpdaterFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Proxy settings inherited from the environment could send the requests elsewhere than to the
    // local server.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    // The process id and test name keep concurrent runs apart; remove_all clears whatever an
    // interrupted run under the same name left.
    root = fs::path(::testing::TempDir()) /
           ("updater-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "app");
    std::ofstream(root / "app" / "mervane") << "old executable";
    fs::permissions(root / "app" / "mervane", fs::perms::owner_all);
    // This file is in the old installation but not in the package, so its absence after an update
    // shows that the folder was replaced, not merely written over.
    std::ofstream(root / "app" / "old-only.txt") << "old";
  }
  void TearDown() override { fs::remove_all(root); }

  // Built anew on each call, so a test can alter its copy, for instance the endpoint, without
  // affecting later calls.
  UpdaterSettings settings() const {
    return {.endpoint = server.url("/latest.json"),
            .public_key = signer.public_key_file(),
            .current_version = "0.4.0",
            .platform = "linux-test",
            .target = {.app_dir = root / "app", .executable_name = "mervane"}};
  }

  // The linux-other entry is a decoy: choosing it would lead to a useless address instead of the
  // package. The signature is the whole .minisig text in base64, which also keeps its line breaks
  // out of the JSON string. The version is inserted as it stands, so it must need no JSON
  // escaping.
  std::string manifest(const std::string& version, const std::string& signature) const {
    return R"({"version":")" + version +
           R"(","notes":"Fixes","pub_date":"2025-01-31T00:00:00Z","platforms":{)" +
           R"("linux-other":{"url":"http://wrong/","signature":"x"},)" +
           R"("linux-test":{"url":")" + server.url("/package.tar.gz") + R"(","signature":")" +
           test::base64(signature) + R"("}}})";
  }

  // Events are appended and not cleared, so the tests that look at the first and last event
  // install only once.
  std::expected<void, std::string> install(const Update& update) {
    return download_and_install(
        settings(), update, [&](const DownloadEvent& event) { events.push_back(event); }, 5s);
  }

  // Directory iteration has no defined order, hence the sort. Only the top level is listed, so
  // resources/data.txt shows up as resources.
  std::vector<std::string> app_files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "app"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Nothing but the application folder may remain beside it.
  void expect_no_leftovers() const {
    // Anything the installation puts beside the application folder, such as an unpacked copy or a
    // backup, would appear here as an extra name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"app"});
  }

  fs::path root;
  test::SigningKey signer = test::SigningKey::make();
  std::string package =
      test::gzip_tar({{"mervane", "new executable", 0755}, {"resources/data.txt", "new data"}});
  std::string published_manifest;
  std::string served_package;
  bool announce_length = true;
  std::vector<DownloadEvent> events;
  // Declared last and therefore destroyed first, so the fields its callback reads through this
  // still exist while the server is torn down.
  LocalServer server{[this](const Request& request) {
    if (request.target == "/latest.json") return Reply{.body = published_manifest};
    if (request.target == "/package.tar.gz")
      return Reply{.body = served_package, .no_length = !announce_length};
    return Reply{.status = 404};
  }};
};

TEST_F(UpdaterFlow, FindsTheNewerReleaseThenDownloadsVerifiesAndInstallsIt) {
  published_manifest = manifest("0.5.0", signer.sign(package));
  served_package = package;
  const auto found =
      check_for_update(settings(), {.timeout = 5s, .headers = {{"X-Channel", "stable"}}});
  // There are two levels: the outer one tells whether the check itself worked, the inner one
  // whether it found an update. Hence the double dereference below.
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(found->has_value());
  const Update& update = **found;
  EXPECT_EQ(update.version, "0.5.0");
  EXPECT_EQ(update.current_version, "0.4.0");
  EXPECT_EQ(update.notes, "Fixes");
  EXPECT_EQ(update.date, "2025-01-31T00:00:00Z");
  // Index 0 is the manifest request, because nothing has been downloaded yet.
  EXPECT_EQ(server.requests()[0].header("X-Channel"), "stable");
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "Mervane-Updater/1.0");

  ASSERT_TRUE(install(update));
  EXPECT_EQ(read_file(root / "app" / "mervane"), "new executable");
  EXPECT_EQ(read_file(root / "app" / "resources" / "data.txt"), "new data");
  EXPECT_EQ(app_files(), (std::vector<std::string>{"mervane", "resources"}));
  expect_no_leftovers();

  ASSERT_GE(events.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<DownloadStarted>(events.front()));
  EXPECT_EQ(std::get<DownloadStarted>(events.front()).content_length, package.size());
  std::uint64_t received = 0;
  // The first and last events are the start and the finish, so the loop covers index 1 to size -
  // 2; with three events only index 1 is added. std::get throws if another kind of event turns up
  // in between.
  for (size_t i = 1; i + 1 < events.size(); ++i)
    received += std::get<DownloadProgress>(events[i]).chunk_length;
  EXPECT_EQ(received, package.size());
  EXPECT_TRUE(std::holds_alternative<DownloadFinished>(events.back()));
}

TEST_F(UpdaterFlow, NoUpdateWhenTheReleaseIsNotNewer) {
  // The same version, an older one, and a prerelease of the installed version, which ranks below
  // 0.4.0. Finding no update is a successful check with an empty result, not an error.
  for (const char* version : {"0.4.0", "0.3.9", "0.4.0-rc.1"}) {
    published_manifest = manifest(version, signer.sign(package));
    const auto found = check_for_update(settings(), {.timeout = 5s});
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(found->has_value()) << version;
  }
}

TEST_F(UpdaterFlow, ATamperedOrUnsignedPackageIsRefusedAndTheApplicationStaysAsItWas) {
  const auto tampered = test::gzip_tar({{"mervane", "evil executable", 0755}});
  const struct {
    const char* what;
    std::string signature, served;
  } cases[] = {
      {"tampered package", signer.sign(package), tampered},
      {"signed by another key", test::SigningKey::make().sign(package), package},
      {"unsigned", "", package},
  };
  for (const auto& c : cases) {
    published_manifest = manifest("0.5.0", c.signature);
    served_package = c.served;
    const auto found = check_for_update(settings(), {.timeout = 5s});
    // The check is expected to succeed even with a bad or empty signature, as the package hasn't
    // been fetched at that point; the refusal has to come from install.
    ASSERT_TRUE(found && found->has_value()) << c.what;
    const auto installed = install(**found);
    EXPECT_FALSE(installed) << c.what;
    EXPECT_EQ(read_file(root / "app" / "mervane"), "old executable") << c.what;
    // The surviving old-only.txt shows that the folder wasn't replaced. The cases share this
    // folder, so each one starts from what the previous refusal left.
    EXPECT_EQ(app_files(), (std::vector<std::string>{"mervane", "old-only.txt"})) << c.what;
    expect_no_leftovers();
  }
}

TEST_F(UpdaterFlow, APackageWithoutTheExecutableIsNotInstalled) {
  const auto hollow = test::gzip_tar({{"readme.txt", "nothing to run"}});
  // The signature is valid, so the refusal must come from the package's contents.
  published_manifest = manifest("0.5.0", signer.sign(hollow));
  served_package = hollow;
  const auto found = check_for_update(settings(), {.timeout = 5s});
  ASSERT_TRUE(found && found->has_value());
  const auto installed = install(**found);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "the update package does not contain mervane");
  EXPECT_EQ(read_file(root / "app" / "mervane"), "old executable");
  expect_no_leftovers();
}

TEST_F(UpdaterFlow, APackageReachingOutsideItsFolderIsNotInstalled) {
  // The good executable comes before the escaping entry, so unpacking may already have written it
  // when the bad path is met; the installed one must still be the old one. From an unpacking
  // folder directly under root, the second path would land at root/escaped.txt.
  const auto escaping =
      test::gzip_tar({{"mervane", "new executable", 0755}, {"../escaped.txt", "outside"}});
  published_manifest = manifest("0.5.0", signer.sign(escaping));
  served_package = escaping;
  const auto found = check_for_update(settings(), {.timeout = 5s});
  ASSERT_TRUE(found && found->has_value());
  EXPECT_FALSE(install(**found));
  EXPECT_FALSE(fs::exists(root / "escaped.txt"));
  EXPECT_EQ(read_file(root / "app" / "mervane"), "old executable");
  expect_no_leftovers();
}

TEST_F(UpdaterFlow, ADownloadWithoutAnnouncedLengthStartsWithoutOne) {
  published_manifest = manifest("0.5.0", signer.sign(package));
  served_package = package;
  announce_length = false;
  const auto found = check_for_update(settings(), {.timeout = 5s});
  ASSERT_TRUE(found && found->has_value());
  ASSERT_TRUE(install(**found));
  // An unknown length is reported as nullopt, which keeps it distinct from an announced length of
  // 0.
  EXPECT_EQ(std::get<DownloadStarted>(events.front()).content_length, std::nullopt);
}

TEST_F(UpdaterFlow, CheckFailuresAreErrorsWithTheirCause) {
  published_manifest = "{ not json";
  EXPECT_EQ(check_for_update(settings(), {.timeout = 5s}).error(),
            "the update manifest is not a JSON object");
  // A well-formed JSON object whose version text doesn't parse as a version.
  published_manifest = R"({"version":"next"})";
  EXPECT_FALSE(check_for_update(settings(), {.timeout = 5s}));
  // The version is newer than 0.4.0, so the check gets as far as looking for the platform's
  // package.
  published_manifest = R"({"version":"0.5.0","platforms":{}})";
  EXPECT_EQ(check_for_update(settings(), {.timeout = 5s}).error(),
            "the update manifest offers no package for linux-test");

  auto missing = settings();
  missing.endpoint = server.url("/nothing.json");
  EXPECT_NE(check_for_update(missing, {.timeout = 5s}).error().find("404"), std::string::npos);

  auto unconfigured = settings();
  unconfigured.endpoint = "";
  EXPECT_FALSE(check_for_update(unconfigured, {.timeout = 5s}));

  // The fixture's server replies to every path, so the timeout needs a server that stays silent.
  // The 300 ms limit keeps the wait short.
  LocalServer silent([](const Request&) { return Reply{.never_answer = true}; });
  auto slow = settings();
  slow.endpoint = silent.url("/latest.json");
  const auto timed_out = check_for_update(slow, {.timeout = 300ms});
  ASSERT_FALSE(timed_out);
  EXPECT_NE(timed_out.error().find("timed out"), std::string::npos) << timed_out.error();

  EXPECT_FALSE(check_for_update(settings(), {.timeout = 5s, .proxy = "not a proxy"}));
}

TEST_F(UpdaterFlow, TheCheckGoesThroughTheGivenProxy) {
  LocalServer proxy([&](const Request& request) {
    // A plain HTTP request sent through a proxy carries the full URL as its target, not just the
    // path, so the comparison is with server.url. Version 0.6.0 can only have come from here,
    // since published_manifest is left empty.
    return Reply{.body =
                     request.target == server.url("/latest.json") ? manifest("0.6.0", "sig") : ""};
  });
  const auto found = check_for_update(settings(), {.timeout = 5s, .proxy = proxy.url()});
  ASSERT_TRUE(found && found->has_value());
  EXPECT_EQ((*found)->version, "0.6.0");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterFlow, ThePageCommandsHandOutAHandleAndReportProgressAsEvents) {
  published_manifest = manifest("0.5.0", signer.sign(package));
  served_package = package;
  UpdaterCommands commands(settings());
  const auto handle =
      commands.check({{"timeout", 5000}, {"headers", {{"User-Agent", "Mervane-Updater/1.0"}}}});
  ASSERT_TRUE(handle) << handle.error();
  // nlohmann::json keeps object keys sorted, so the dump is a fixed text that can be compared
  // whole. The rid of 1 is the handle passed back to download_and_install below.
  EXPECT_EQ(
      handle->dump(),
      R"({"body":"Fixes","currentVersion":"0.4.0","date":"2025-01-31T00:00:00Z","rid":1,"version":"0.5.0"})");

  std::vector<nlohmann::json> emitted;
  const auto installed =
      commands.download_and_install({{"rid", 1}, {"timeout", 5000}},
                                    [&](const nlohmann::json& event) { emitted.push_back(event); });
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(emitted.front().dump(), R"({"data":{"contentLength":)" +
                                        std::to_string(package.size()) + R"(},"event":"Started"})");
  EXPECT_EQ(emitted[1]["event"], "Progress");
  EXPECT_EQ(emitted.back().dump(), R"({"event":"Finished"})");
  EXPECT_EQ(read_file(root / "app" / "mervane"), "new executable");

  const auto none = [](const nlohmann::json&) {};
  // An unknown handle, a handle of the wrong type, a negative timeout, and a header and a proxy
  // that aren't strings. Each must come back as an error result; an exception would fail the test.
  EXPECT_FALSE(commands.download_and_install({{"rid", 99}}, none));
  EXPECT_FALSE(commands.download_and_install({{"rid", "1"}}, none));
  EXPECT_FALSE(commands.check({{"timeout", -5}}));
  EXPECT_FALSE(commands.check({{"headers", {{"X", 1}}}}));
  EXPECT_FALSE(commands.check({{"proxy", 8080}}));
  // The published version equals the installed one, so the check succeeds and yields JSON null.
  // The empty object shows that no option is required.
  published_manifest = manifest("0.4.0", "sig");
  EXPECT_EQ(commands.check(nlohmann::json::object())->dump(), "null");
}

TEST(BuiltInUpdaterSettings, AreEmptyByDefaultSoTheCheckFailsWithoutReachingAnyHost) {
  const auto settings = default_updater_settings();
  EXPECT_EQ(settings.current_version, "0.4.0");
  EXPECT_TRUE(settings.endpoint.empty());
  EXPECT_TRUE(settings.public_key.empty());
  EXPECT_FALSE(check_for_update(settings, {}));
  // This is the test binary's own name, not mervane, so the default target follows the running
  // program.
  EXPECT_EQ(settings.target.executable_name, "mervane_updater_tests");
}

}  // namespace
}  // namespace mervane::updater
