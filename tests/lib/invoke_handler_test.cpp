// The program's commands as the page reaches them: through the test host's HTTP channel, which
// runs the same dispatcher as the window.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "local_server.hpp"
#include "platform/unique_fd.hpp"
#include "testhost_suite.hpp"

namespace {

using mervane::platform::UniqueFd;
using mervane::test::LocalServer;
using mervane::test::Reply;
using mervane::test::Request;
using mervane::testing::TestHostProcess;
using mervane::testing::TestHostSuite;
using nlohmann::json;
using namespace std::chrono_literals;

// The helpers are static because they reach the host through the inherited static pointer. State
// kept by that process, such as stored settings, shown dialogs and window records, can therefore
// carry from one test to another, so tests either put it back or count from a starting value.
class InvokeHandlerTest : public TestHostSuite {
 protected:
  static TestHostProcess& host() { return *host_; }

  // The error text of a refused call (400 with a JSON string).
  static std::string error_of(const std::string& name, const std::string& body) {
    // EXPECT is used here because a fatal ASSERT can only stand in a function returning void.
    // After a wrong status the helper still goes on and returns the text it got.
    auto response = host().call(name, body);
    EXPECT_EQ(response.status, 400) << name << " " << body << " -> " << response.body;
    // With exceptions switched off, a body that is not JSON parses to a discarded value. That is
    // no string, so the raw body is returned and shows up in the caller's failed comparison.
    auto value = json::parse(response.body, nullptr, false);
    return value.is_string() ? value.get<std::string>() : response.body;
  }

  static void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // host can read the whole file straight away. Binary mode keeps the bytes as given, which the
    // encoding cases rely on.
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

// Each row goes through error_of, so it checks the 400 status along with the exact text. The rows
// cover unknown names, missing keys, null, wrong types, a negative number and a tuple of the wrong
// length.
TEST_F(InvokeHandlerTest, ArgumentErrorsAndUnknownNamesHaveTheShellsTexts) {
  struct Case {
    std::string name;
    std::string body;
    std::string error;
  };
  // Names go into the request as written here. "run_ocr%20" is decoded to a name ending in a
  // space, which is why its expected text has two spaces before "not found". RUN_OCR shows that
  // upper and lower case are distinct.
  const Case cases[] = {
      {"RUN_OCR", "{}", "Command RUN_OCR not found"},
      {"run_ocr%20", "{}", "Command run_ocr  not found"},
      {"no_such_command_at_all", "{}", "Command no_such_command_at_all not found"},
      {"run_ocr", "{}",
       "invalid args `imageBase64` for command `run_ocr`: command run_ocr missing required key "
       "imageBase64"},
      // Reading order: pageSources is read before outputPath.
      {"export_pdf", "{}",
       "invalid args `pageSources` for command `export_pdf`: command export_pdf missing required "
       "key pageSources"},
      // Arguments that are not an object miss every key.
      {"load_pdf", "[\"/a.pdf\"]",
       "invalid args `path` for command `load_pdf`: command load_pdf missing required key path"},
      {"load_pdf", R"({"path": null})",
       "invalid args `path` for command `load_pdf`: invalid type: null, expected a string"},
      // An absent oldPath is fine; the first error is the wrong newPath.
      {"refresh_pdf_cache", R"({"newPath": 5})",
       "invalid args `newPath` for command `refresh_pdf_cache`: invalid type: integer `5`, "
       "expected a string"},
      {"refresh_pdf_cache", R"({"oldPath": null, "newPath": true})",
       "invalid args `newPath` for command `refresh_pdf_cache`: invalid type: boolean `true`, "
       "expected a string"},
      {"sort_pages", R"({"pages": [[-1, null]]})",
       "invalid args `pages` for command `sort_pages`: invalid value: integer `-1`, expected "
       "usize"},
      {"check_unclassified", R"({"pages": [["a", null, 3]]})",
       "invalid args `pages` for command `check_unclassified`: invalid length 3, expected a "
       "tuple of size 2"},
      {"run_ocr_batch", R"({"imagesBase64": "x"})",
       "invalid args `imagesBase64` for command `run_ocr_batch`: invalid type: string \"x\", "
       "expected a sequence"},
      {"save_json_dialog", R"({"defaultName": null})",
       "invalid args `defaultName` for command `save_json_dialog`: invalid type: null, expected "
       "a string"},
      {"save_json_dialog", "{}",
       "invalid args `defaultName` for command `save_json_dialog`: command save_json_dialog "
       "missing required key defaultName"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.name, c.body), c.error) << c.name << " " << c.body;
  }
}

TEST_F(InvokeHandlerTest, BytesPayloadIsRefusedForJsonArguments) {
  // The third argument sets the content type, and that alone makes this a bytes payload. The
  // expected text must name the payload kind, not report path as a missing key.
  auto response = host().call("load_pdf", "%PDF-1.7", "application/octet-stream");
  EXPECT_EQ(response.status, 400);
  EXPECT_EQ(json::parse(response.body),
            "invalid args `path` for command `load_pdf`: command load_pdf expected a value for "
            "key path but the IPC call used a bytes payload");
}

TEST_F(InvokeHandlerTest, SettingsRoundTripInBothRecordForms) {
  // The settings found at the start are kept in config and saved again at the end. The check on
  // export_template needs the default to be in place, so a test that ran earlier on the same host
  // must not leave another template behind.
  auto initial = host().call("get_sort_config");
  ASSERT_EQ(initial.status, 200);
  json config = json::parse(initial.body);
  EXPECT_EQ(config["export_template"], "{filename}_sorted");

  // The array form: the ten fields in declared order.
  const json array = json::array({json::array({json::object({{"prefix", "A"},
                                                             {"sub", nullptr},
                                                             {"suffix_filter", nullptr},
                                                             {"label", "Arch"},
                                                             {"pattern", nullptr}})}),
                                  json{{"x", 0.5}, {"y", 0.5}, {"w", 0.25}, {"h", 0.25}},
                                  "{filename}_x", false, 300, false, "list", 1.5, false, true});
  // The record is sent as a bare array, so its fields are known by position only: index 2 is
  // "{filename}_x" and index 4 is 300. A successful save answers JSON null.
  auto saved = host().call("save_sort_config", json{{"config", array}}.dump());
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.body, "null");
  // Reading back gives an object with named fields. Finding 300 under side_panel_width proves that
  // the positions were matched to the right names; a shifted field would land under another key.
  json stored = json::parse(host().call("get_sort_config").body);
  EXPECT_EQ(stored["export_template"], "{filename}_x");
  EXPECT_EQ(stored["side_panel_width"], 300);
  EXPECT_EQ(stored["sort_rules"][0]["label"], "Arch");

  // A plain string is neither of the two record forms. Only the start of the message is compared,
  // so the wording after the quoted value may change without failing here.
  const std::string wrong = error_of("save_sort_config", R"({"config": "x"})");
  EXPECT_TRUE(wrong.starts_with(
      "invalid args `config` for command `save_sort_config`: invalid type: string \"x\""))
      << wrong;

  // Back to the defaults for the other tests.
  ASSERT_EQ(host().call("save_sort_config", json{{"config", config}}.dump()).status, 200);
}

// The stored settings are followed through a good import, an export and then a row of failing
// calls. record, the answer to the first import, is the reference for the later comparisons.
TEST_F(InvokeHandlerTest, ImportAndExportOfSettingsFiles) {
  const auto dir = host().home();
  // This file leaves out most fields on purpose, export_template among them, to show that an
  // import completes a partial record.
  write_file(dir / "valid.json", R"({"sort_rules": [], "ocr_region": {"x": 0.1, "y": 0.2,
      "w": 0.3, "h": 0.4}, "check_updates": false})");
  auto imported =
      host().call("import_config", json{{"path", (dir / "valid.json").string()}}.dump());
  ASSERT_EQ(imported.status, 200) << imported.body;
  json record = json::parse(imported.body);
  EXPECT_EQ(record["check_updates"], false);
  EXPECT_EQ(record["export_template"], "{filename}_sorted");  // default filled in
  // import_config both answers the completed record and stores it: a separate get_sort_config must
  // give the same value.
  EXPECT_EQ(json::parse(host().call("get_sort_config").body), record);

  auto exported = host().call("export_config", json{{"path", (dir / "out.json").string()}}.dump());
  ASSERT_EQ(exported.status, 200) << exported.body;
  std::ifstream in(dir / "out.json");
  // The value-initialized second iterator marks the end of the stream, so the whole file is read,
  // including a final newline if there were one.
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(json::parse(text), record);
  // The exported text must end without a newline. Calling back() needs a non-empty string; an
  // empty file would already have made the parse above throw.
  EXPECT_NE(text.back(), '\n');

  // The parent folder "missing" does not exist, and the export must report that instead of
  // creating it.
  EXPECT_EQ(
      error_of("export_config", json{{"path", (dir / "missing" / "out.json").string()}}.dump()),
      "ファイルの書き込みに失敗: No such file or directory (os error 2)");
  EXPECT_EQ(error_of("import_config", json{{"path", (dir / "absent.json").string()}}.dump()),
            "ファイルの読み込みに失敗: No such file or directory (os error 2)");
  // 0xE9 starts a three-byte sequence in UTF-8, but a plain quote follows it. The file is
  // therefore refused while it is read as text, before JSON parsing, and the error carries the
  // reading prefix.
  write_file(dir / "latin1.json", "{\"a\": \"\xE9\"}");
  EXPECT_EQ(error_of("import_config", json{{"path", (dir / "latin1.json").string()}}.dump()),
            "ファイルの読み込みに失敗: stream did not contain valid UTF-8");
  // A byte order mark is valid UTF-8, so this file passes the text check that stopped the one
  // before. The JSON parser then refuses it at its first character, hence the other prefix and
  // column 1.
  write_file(dir / "bom.json", "\xEF\xBB\xBF{\"sort_rules\": [], \"ocr_region\": {}}");
  const std::string bom =
      error_of("import_config", json{{"path", (dir / "bom.json").string()}}.dump());
  EXPECT_TRUE(bom.starts_with("JSONのパースに失敗: ")) << bom;
  EXPECT_TRUE(bom.ends_with(" at line 1 column 1")) << bom;
  // A failed import leaves the stored settings alone.
  EXPECT_EQ(json::parse(host().call("get_sort_config").body), record);

  // The object answered by import_config is passed unchanged as the config of save_sort_config, so
  // the two commands must agree on the record's form. It also shows that a file written by
  // export_config can be imported again.
  ASSERT_EQ(
      host()
          .call("save_sort_config",
                json{{"config",
                      json::parse(host()
                                      .call("import_config",
                                            json{{"path", (dir / "out.json").string()}}.dump())
                                      .body)}}
                    .dump())
          .status,
      200);
}

TEST_F(InvokeHandlerTest, FileDialogsAnswerTheChosenPathOrNull) {
  // The host's list of dialogs may already hold entries from earlier calls. Later checks index
  // from this count: the third case, for example, is at before + 2.
  const std::size_t before = json::parse(host().get("/test/dialogs").body).size();
  struct Case {
    std::string command;
    std::string args;
    json queued;    // what the "user" chooses
    json expected;  // the command's answer
  };
  // A queued null stands for a cancelled dialog and is answered with null. A file URL on localhost
  // becomes a decoded path, so %E5%9B%B3 turns into 図, while an https URL, which names no local
  // file, gives an empty string.
  const Case cases[] = {
      {"open_file_dialog", R"({"ignored": 1})", nullptr, nullptr},
      {"open_json_dialog", "{}", "/home/u/設定/図面.json", "/home/u/設定/図面.json"},
      {"save_file_dialog", R"({"defaultName": "", "defaultFolder": "/home/u/図面"})", "/tmp/a.txt",
       "/tmp/a.txt"},
      {"save_json_dialog", R"({"defaultName": "x.json"})",
       json{{"url", "file://localhost/tmp/%E5%9B%B3.json"}}, "/tmp/図.json"},
      {"open_file_dialog", "{}", json{{"url", "https://example.invalid/a.pdf"}}, ""},
  };
  for (const auto& c : cases) {
    // Strings are put in quotes by hand without escaping, so a queued path in the table must not
    // contain a quote or a backslash. Other values are written by dump().
    std::string queued =
        c.queued.is_string() ? "\"" + c.queued.get<std::string>() + "\"" : c.queued.dump();
    // The answer has to be queued before the command runs, because the command's dialog takes it.
    // Swapping the two calls would leave the dialog without its choice.
    ASSERT_EQ(host().post("/test/dialog", queued).status, 200);
    auto response = host().call(c.command, c.args);
    ASSERT_EQ(response.status, 200) << c.command << ": " << response.body;
    auto answer = json::parse(response.body, nullptr, false, true);
    EXPECT_EQ(answer, c.expected) << c.command;
  }
  json shown = json::parse(host().get("/test/dialogs").body);
  // This must be fatal, since the lines below index into the list. It also proves that one call
  // shows exactly one dialog, the cancelled one included.
  ASSERT_EQ(shown.size(), before + std::size(cases));
  // The first case passed only an unknown key. The argument is ignored, and the missing name and
  // folder are recorded as null.
  EXPECT_EQ(shown[before], (json{{"kind", "open"},
                                 {"filters", {{{"name", "PDF"}, {"extensions", {"pdf"}}}}},
                                 {"fileName", nullptr},
                                 {"folder", nullptr}}));
  EXPECT_EQ(shown[before + 1]["filters"][0]["name"], "JSON");
  EXPECT_EQ(shown[before + 2]["kind"], "save");
  // An empty defaultName is passed on as an empty string and is not turned into null, unlike the
  // defaultFolder left out of the next case.
  EXPECT_EQ(shown[before + 2]["fileName"], "");
  EXPECT_EQ(shown[before + 2]["folder"], "/home/u/図面");
  EXPECT_EQ(shown[before + 3]["fileName"], "x.json");
  EXPECT_EQ(shown[before + 3]["folder"], nullptr);

  // An argument error shows no dialog.
  error_of("save_json_dialog", "{}");
  // The name is read before a dialog is opened, so the refused call leaves the count where it was.
  EXPECT_EQ(json::parse(host().get("/test/dialogs").body).size(), shown.size());
}

TEST_F(InvokeHandlerTest, PluginCommandsFollowTheGrantTable) {
  // %3A and %7C are the encoded colon and bar of "plugin:app|version". Both spellings must reach
  // the same command.
  auto version = host().call("plugin%3Aapp%7Cversion");
  EXPECT_EQ(version.status, 200);
  EXPECT_EQ(version.body, "\"0.4.0\"");
  // Unencoded, as a browser sends it.
  EXPECT_EQ(host().call("plugin:app|version").body, "\"0.4.0\"");

  // These names are refused with a text that begins with the command's own name. Only that
  // beginning is compared, so the explanation after "not allowed" is left open.
  for (const char* refused : {"plugin:process|exit", "plugin:window|hide", "plugin:window|show",
                              "plugin:window|create", "plugin:log|log"}) {
    const std::string error = error_of(refused, "{}");
    EXPECT_TRUE(error.starts_with(std::string(refused) + " not allowed")) << error;
  }
  // The test host records a restart and keeps running, so the calls after this one still get
  // answers from it.
  EXPECT_EQ(host().call("plugin:process|restart").status, 200);
  EXPECT_EQ(host().call("plugin:shell|open", R"({"path": "https://example.invalid/"})").status,
            200);
  // The shell command is granted, but the kind of address is checked as well: https is opened, a
  // file URL is refused with its own message.
  EXPECT_EQ(error_of("plugin:shell|open", R"({"path": "file:///etc/passwd"})"),
            "refused to open file:///etc/passwd");
  EXPECT_EQ(host().call("plugin:window|minimize", R"({"label": "main"})").status, 200);

  // The recorded effects are compared after all the calls. opened holds just the https address, so
  // the refused file URL never reached the opening step, and restarts being 1 relies on no other
  // test restarting this host.
  json window = json::parse(host().get("/test/window").body);
  EXPECT_EQ(window["restarts"], 1);
  EXPECT_EQ(window["opened"], json::array({"https://example.invalid/"}));
  EXPECT_EQ(window["minimized"], true);
}

TEST_F(InvokeHandlerTest, EventsReachTheEventStream) {
  // Both emits run inside the callback, while the stream is being collected; the text is searched
  // only afterwards. An ASSERT in the lambda ends the lambda alone, so the searches below still
  // run and print the stream.
  const std::string stream = host().events_during(1500, [&] {
    ASSERT_EQ(host()
                  .post("/test/emit", R"({"event": "file-drop", "payload": {"paths": ["/a.pdf"]}})")
                  .status,
              200);
    // The page's own emit goes through the same road.
    ASSERT_EQ(host().call("plugin:event|emit", R"({"event": "x", "payload": 1})").status, 200);
  });
  // The match is on the exact bytes of a data line: compact JSON with event before payload. A
  // change in key order or spacing would fail here even if the meaning stayed the same.
  EXPECT_NE(stream.find(R"(data: {"event":"file-drop","payload":{"paths":["/a.pdf"]}})"),
            std::string::npos)
      << stream;
  EXPECT_NE(stream.find(R"(data: {"event":"x","payload":1})"), std::string::npos) << stream;
}

// This test starts a host of its own, since it needs other environment settings and blocks that
// host's program commands for a while.
TEST(InvokeHandlerOrder, WindowCommandsAnswerWhileAProgramCommandRuns) {
  // A proxy lookup whose script takes as long as the test wants: a program command that holds
  // the main thread, like an export of a thousand pages.
  std::promise<void> asked;
  // A promise can be set only once and throws the second time. The flag keeps a repeated request
  // for the script from doing that.
  std::once_flag asked_once;
  std::promise<void> release;
  // A shared future can be waited on by more than one request. The 20-second limit in the handler
  // lets the server and the pending call finish even when the test stops before the release.
  std::shared_future<void> released = release.get_future().share();
  LocalServer pac([&](const Request&) {
    std::call_once(asked_once, [&] { asked.set_value(); });
    released.wait_for(20s);
    return Reply{.body = "function FindProxyForURL(url, host) { return \"DIRECT\"; }"};
  });
  // The keyfile backend makes GSettings read its values from a plain file, so the proxy settings
  // come from the file written below and not from the desktop of whoever runs the test.
  TestHostProcess host(
      std::vector<std::pair<std::string, std::string>>{{"GSETTINGS_BACKEND", "keyfile"}});
  const auto keyfile = host.home() / "config" / "glib-2.0" / "settings" / "keyfile";
  std::filesystem::create_directories(keyfile.parent_path());
  // The file must be complete before resolve_update_proxy is called. Mode 'auto' together with the
  // address of the local server is what makes the lookup fetch the script.
  std::ofstream(keyfile) << "[system/proxy]\nmode='auto'\nautoconfig-url='" << pac.url("/proxy.pac")
                         << "'\n";

  // The call does not return until the script is released, so it needs a thread of its own.
  auto slow = std::async(std::launch::async, [&] {
    return host.call("resolve_update_proxy", R"({"url": "https://updates.example.test/"})");
  });
  // Waiting for the request proves that the slow command is already running before the next two
  // are sent. Without this step either of them could arrive first and the test would say nothing
  // about order.
  ASSERT_EQ(asked.get_future().wait_for(10s), std::future_status::ready)
      << "the host never asked for the proxy script";

  auto queued = std::async(std::launch::async, [&] { return host.call("get_sort_config"); });
  auto window = std::async(std::launch::async, [&] {
    return host.call("plugin:window|is_maximized", R"({"label": "main"})");
  });
  // The wait of at most 10 seconds, plus 300 ms for the queued call, stays below the 20 seconds
  // for which the script is held. An answer seen here therefore came while the slow command was
  // still busy.
  const bool window_answered = window.wait_for(10s) == std::future_status::ready;
  // Program commands still run one at a time, in arrival order.
  const bool queued_waited = queued.wait_for(300ms) == std::future_status::timeout;
  // The release comes before the checks and the get() calls, which would otherwise block on the
  // held commands. The two results were stored earlier because they mean something only before
  // this point.
  release.set_value();

  EXPECT_TRUE(window_answered) << "the window command waited for the program command";
  EXPECT_EQ(window.get().body, "false");
  EXPECT_TRUE(queued_waited) << "get_sort_config overtook resolve_update_proxy";
  // The script answers DIRECT, meaning no proxy, and the command reports that as null.
  EXPECT_EQ(slow.get().body, "null");
  EXPECT_EQ(queued.get().status, 200);
}

TEST_F(InvokeHandlerTest, DeeplyNestedArgumentsAreRefusedForEveryCommand) {
  // nested(3) gives "[[[]]]": the depth is the number of opening brackets, with no values inside.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string refused = "the call's body nests arrays or objects deeper than 127 levels";
  for (const char* name : {"plugin:app|version", "plugin:event|emit", "get_sort_config", "load_pdf",
                           "open_file_dialog", "no_such_command"}) {
    // The unknown command gets this text as well, not "not found", and get_sort_config gets it
    // although it is called without arguments elsewhere. The depth is thus checked before the name
    // is looked up or an argument is read.
    EXPECT_EQ(error_of(name, nested(100000)), refused) << name;
    // 128 levels, counting the arguments object itself.
    EXPECT_EQ(error_of(name, R"({"path": )" + nested(127) + "}"), refused) << name;
  }
  // The settings reader's own limit, 127 levels, still reaches the command.
  EXPECT_EQ(host().call("plugin:app|version", R"({"x": )" + nested(126) + "}").status, 200);
  // Brackets inside strings (after an escaped quote, too) are text.
  EXPECT_EQ(
      host().call("plugin:app|version", R"({"x": "\")" + std::string(200, '[') + R"("})").status,
      200);
  // And the host is still there.
  EXPECT_EQ(host().call("get_sort_config").status, 200);
}

TEST_F(InvokeHandlerTest, ClosedKeepAliveConnectionsAreNotKept) {
  // The count includes the "." and ".." entries. That does no harm, since only the difference
  // between two counts matters.
  auto open_descriptors = [&] {
    int count = 0;
    const std::string folder = "/proc/" + std::to_string(host().pid()) + "/fd";
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (::readdir(dir) != nullptr) ++count;
      ::closedir(dir);
    }
    return count;
  };
  // A browser's way: HTTP/1.1 keeps the connection open; the client drops it later.
  auto keep_alive_request = [&] {
    // UniqueFd closes the socket when the lambda ends, which is how the client drops the
    // connection. Each call opens a new one.
    const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(host().port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // HTTP/1.1 keeps a connection open unless told otherwise, and this request has no Connection
    // header. The empty line at the end completes it; without that the host would wait for more
    // headers.
    const std::string request =
        "GET /test/window HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Test-Token: " + host().token() +
        "\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the host into an error return. Otherwise SIGPIPE
    // could end the whole test program.
    ASSERT_EQ(::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    char buffer[4096];
    std::string answer;
    // The loop stops at a key known to be in the answer, because the host keeps the connection
    // open and waiting for its end would block. The search runs over the collected text, as the
    // key may be split between two reads.
    while (answer.find("\"restarts\"") == std::string::npos) {
      const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
  };
  keep_alive_request();
  // The first request and this pause let the host open what it keeps for good and notice the
  // closed connection, so that the starting count is a settled one.
  std::this_thread::sleep_for(200ms);
  const int before = open_descriptors();
  for (int i = 0; i < 100; ++i) keep_alive_request();
  std::this_thread::sleep_for(500ms);
  // If closed connections were kept, the count would rise by about 100. The margin of 10 leaves
  // room for descriptors that come and go for other reasons.
  EXPECT_LT(open_descriptors(), before + 10);
}

TEST_F(InvokeHandlerTest, RequestsWithoutTheTokenAreRefused) {
  // With false the request goes out without the token, as the 403 shows. The next two lines put it
  // in the address instead, where the right value is enough and a wrong one is refused.
  EXPECT_EQ(host().get("/", false).status, 403);
  EXPECT_EQ(host().get("/?token=" + host().token(), false).status, 200);
  EXPECT_EQ(host().get("/?token=wrong", false).status, 403);
}

TEST_F(InvokeHandlerTest, PagesGetTheBridgeBeforeTheirOwnScripts) {
  auto page = host().get("/");
  ASSERT_EQ(page.status, 200);
  const auto bridge = page.body.find("window.__MERVANE__");
  ASSERT_NE(bridge, std::string::npos);
  // The inner find gives the end of the first script and the outer one the start of the script
  // after it. The bridge must come before that second script, so page code can count on it being
  // there.
  EXPECT_LT(bridge, page.body.find("<script", page.body.find("</script>")));
}

}  // namespace
