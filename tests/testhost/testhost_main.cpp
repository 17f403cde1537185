// mervane-testhost: the application's native side without a window, for tests. It serves the
// embedded page and the very same command channel (dispatcher, plugins, grant check) on
// 127.0.0.1 over HTTP, so the page can run in a real browser against the real native side.
// Built with the tests; never installed or shipped.
//
// Started without arguments it listens on a free port and prints, as the first line of standard
// output:   http://127.0.0.1:PORT/?token=TOKEN
// (`--port N` picks the port.) Every request must carry TOKEN: the header "X-Test-Token: TOKEN",
// the cookie "mervane_test_token=TOKEN" (set when the printed URL is opened), or "?token=TOKEN".
// Requests without it get 403.
//
//   GET  /<path>          the embedded page (same lookup as the window); HTML documents get the
//                         page bridge and the plugins' page scripts inserted at the start of <head>
//   POST /ipc/<name>      one command; <name> percent-encoded ("plugin%3Aapp%7Cversion"); body:
//                         the JSON arguments object, or raw bytes when the Content-Type is
//                         application/octet-stream. 200 + JSON result, or 400 + the error as a JSON
//                         string.
//   GET  /events          server-sent events, one "data: {"event": NAME, "payload": VALUE}" each
//   POST /test/dialog     queues the answer of the next file dialog: a JSON string (the chosen
//                         path), null (cancelled) or {"url": "file:///..."}; an empty queue
//                         answers "cancelled"
//   GET  /test/dialogs    the dialogs shown so far: [{"kind": "open"|"save", "filters":
//                         [{"name", "extensions"}], "fileName": text or null,
//                         "folder": text or null}]
//   POST /test/emit       {"event": NAME, "payload": VALUE}: sends an event to the page, as the
//                         window does for a file drop or a close request
//   GET  /test/window     what the page did to the stand-in window: {"minimized", "maximized",
//                         "closeRequests", "destroyed", "dragStarts", "opened": [urls],
//                         "restarts"}
//
// It uses the same XDG folders as the application: isolate a test with XDG_CONFIG_HOME,
// XDG_DATA_HOME and XDG_RUNTIME_DIR. The updater's endpoint and key, fixed when the application
// is built, can be set for a test with MERVANE_TEST_UPDATE_ENDPOINT and MERVANE_TEST_UPDATER_PUBKEY
// (they also give the connection diagnostic its manifest address), and the maker's web site with
// MERVANE_TEST_SITE_URL; the page learns the endpoint and the site from
// window.__MERVANE_TEST_SETTINGS__, which the host puts into it before the page's scripts.
// MERVANE_TEST_UPDATE_CHECK_DELAY_MS (whole milliseconds) lengthens the page's wait before its
// update check, so a test can act within it; the page takes no value below its own 3 s.
// MERVANE_TEST_CA_FILE (PEM) replaces the system's certificate store for every HTTPS request of
// the host. Updates install into MERVANE_TEST_INSTALL_DIR (it must hold "mervane-testhost");
// without it every installation is refused, so the host never replaces its own folder. With
// MERVANE_TEST_LOG_FILE set, every log line is appended to that file, so a test can check what a
// command logged.
#include <libsoup/soup.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>

#include "appcontext/application_context.hpp"
#include "appcontext/serve_asset.hpp"
#include "http/http_client.hpp"
#include "lib/invoke_handler.hpp"
#include "lib/update_commands.hpp"
#include "log/log.hpp"
#include "platform/file_error.hpp"
#include "shell/command_channel.hpp"
#include "shell/main_loop_app.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/ui_bridge.hpp"

namespace {

using namespace mervane;
using nlohmann::json;

class QueuedDialogs : public shell::FileDialogs {
 public:
  std::optional<shell::FileDialogItem> show(const shell::FileDialogRequest& request) override {
    std::lock_guard lock(mutex_);
    json filters = json::array();
    for (const auto& f : request.filters) {
      filters.push_back({{"name", f.name}, {"extensions", f.extensions}});
    }
    shown_.push_back({{"kind", request.kind == shell::FileDialogKind::pick_file ? "open" : "save"},
                      {"filters", filters},
                      {"fileName", request.file_name ? json(*request.file_name) : json()},
                      {"folder", request.folder ? json(*request.folder) : json()}});
    if (answers_.empty()) return std::nullopt;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  bool queue(const json& answer) {
    std::lock_guard lock(mutex_);
    if (answer.is_null()) {
      answers_.emplace_back(std::nullopt);
    } else if (answer.is_string()) {
      answers_.emplace_back(shell::FileDialogItem{answer.get<std::string>(), std::nullopt});
    } else if (answer.is_object() && answer.contains("url") && answer["url"].is_string()) {
      answers_.emplace_back(shell::FileDialogItem{std::nullopt, answer["url"].get<std::string>()});
    } else {
      return false;
    }
    return true;
  }

  json shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  std::mutex mutex_;
  std::deque<std::optional<shell::FileDialogItem>> answers_;
  json shown_ = json::array();
};

// Records what the page asks of its window; the answers are those of a normal, shown window.
class StandInWindow : public shell::WindowControl {
 public:
  std::string label() const override { return "main"; }
  std::string title() const override { return "Mervane"; }
  void minimize() override { minimized_ = true; }
  void toggle_maximize() override { maximized_ = !maximized_; }
  void request_close() override { ++close_requests_; }
  void destroy() override { destroyed_ = true; }
  void start_dragging() override { ++drag_starts_; }
  void set_focus() override {}
  bool is_maximized() const override { return maximized_; }
  bool is_minimized() const override { return minimized_; }
  bool is_visible() const override { return !destroyed_; }
  bool is_focused() const override { return true; }
  bool is_decorated() const override { return false; }
  bool is_fullscreen() const override { return false; }
  bool is_resizable() const override { return true; }
  shell::Size inner_size() const override { return {1200, 800}; }
  shell::Size outer_size() const override { return {1200, 800}; }
  shell::Position inner_position() const override { return {0, 0}; }
  shell::Position outer_position() const override { return {0, 0}; }
  double scale_factor() const override { return 1.0; }

  json report(const json& opened, int restarts) const {
    return {
        {"minimized", minimized_}, {"maximized", maximized_},    {"closeRequests", close_requests_},
        {"destroyed", destroyed_}, {"dragStarts", drag_starts_}, {"opened", opened},
        {"restarts", restarts}};
  }

 private:
  bool minimized_ = false;
  bool maximized_ = false;
  bool destroyed_ = false;
  int close_requests_ = 0;
  int drag_starts_ = 0;
};

class TestHost : public shell::MainLoopApp {
 public:
  TestHost(const appcontext::ApplicationContext& context, GMainLoop* loop)
      : MainLoopApp(context), loop_(loop) {}

  // The page's answer does not come back over server-sent events: `taken` is never told.
  void send_event(std::string_view event, const json& payload, EventTaken) override {
    const std::string chunk =
        "data: " + json{{"event", event}, {"payload", payload}}.dump() + "\n\n";
    run_on_main([this, chunk]() {
      for (SoupServerMessage* client : event_clients_) {
        soup_message_body_append(soup_server_message_get_response_body(client), SOUP_MEMORY_COPY,
                                 chunk.data(), chunk.size());
        soup_server_message_unpause(client);
      }
    });
  }
  shell::FileDialogs& file_dialogs() override { return dialogs_; }
  shell::WindowControl* window(std::string_view label) override {
    return label == "main" ? &window_ : nullptr;
  }
  void exit_loop() override { g_main_loop_quit(loop_); }

  QueuedDialogs dialogs_;
  StandInWindow window_;
  std::set<SoupServerMessage*> event_clients_;
  json opened_ = json::array();
  int restarts_ = 0;

 private:
  GMainLoop* loop_;
};

struct Server {
  TestHost* host;
  shell::CommandChannel* channel;
  shell::PluginRegistry* plugins;
  std::string token;
  std::string page_settings_script;
};

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The update endpoint, web site and update check delay of this test for the page, which otherwise
// takes those of its build; empty when the test sets none.
std::string page_settings_script() {
  json settings = json::object();
  if (const char* endpoint = std::getenv("MERVANE_TEST_UPDATE_ENDPOINT"))
    settings["updateEndpoint"] = endpoint;
  if (const char* site = std::getenv("MERVANE_TEST_SITE_URL")) settings["siteUrl"] = site;
  const std::string delay = env_text("MERVANE_TEST_UPDATE_CHECK_DELAY_MS");
  // An int: the page's timer takes no more than 2^31 - 1 ms.
  int delay_ms = 0;
  const auto [end, error] = std::from_chars(delay.data(), delay.data() + delay.size(), delay_ms);
  if (!delay.empty() && error == std::errc() && end == delay.data() + delay.size())
    settings["updateCheckDelayMs"] = delay_ms;
  if (settings.empty()) return {};
  std::string text = settings.dump();
  // Inline in the HTML: "</script>" in a value must not end the script.
  for (auto at = text.find("</"); at != std::string::npos; at = text.find("</", at + 3))
    text.replace(at, 2, "<\\/");
  return "window.__MERVANE_TEST_SETTINGS__ = Object.freeze(" + text + ");";
}

void start_test_log() {
  const char* path = std::getenv("MERVANE_TEST_LOG_FILE");
  if (path == nullptr || *path == '\0') return;
  auto file = std::make_shared<std::ofstream>(path, std::ios::app | std::ios::binary);
  auto mutex = std::make_shared<std::mutex>();
  log::add_sink([file, mutex](const std::string& line) {
    std::lock_guard lock(*mutex);
    *file << line << '\n' << std::flush;
  });
}

std::string random_token() {
  std::random_device device;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string token;
  for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[digit(device)];
  return token;
}

void respond(SoupServerMessage* msg, int status, const char* type, std::string body) {
  soup_server_message_set_status(msg, static_cast<guint>(status), nullptr);
  // libsoup 3.2 (Debian 12) never closes an idle kept-alive connection that the client dropped:
  // each costs a descriptor for good, and a long browser run exhausts them. Closing after every
  // answer costs a local connection per request.
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection",
                               "close");
  // The answer's own buffer goes out as it is: a PDF file's Base64 text is not copied again.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Content-Type", type);
  SoupMessageBody* response = soup_server_message_get_response_body(msg);
  soup_message_body_truncate(response);
  soup_message_body_append_bytes(response, bytes);
  g_bytes_unref(bytes);
}

bool authorised(SoupServerMessage* msg, GHashTable* query, const std::string& token) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  if (const char* header = soup_message_headers_get_one(headers, "X-Test-Token")) {
    if (token == header) return true;
  }
  if (query != nullptr) {
    auto* value = static_cast<const char*>(g_hash_table_lookup(query, "token"));
    if (value != nullptr && token == value) return true;
  }
  if (const char* cookies = soup_message_headers_get_list(headers, "Cookie")) {
    const std::string wanted = "mervane_test_token=" + token;
    std::string_view all(cookies);
    std::size_t pos = 0;
    while (pos <= all.size()) {
      auto end = all.find(';', pos);
      std::string_view item = all.substr(pos, end == std::string_view::npos ? all.npos : end - pos);
      while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
      if (item == wanted) return true;
      if (end == std::string_view::npos) break;
      pos = end + 1;
    }
  }
  return false;
}

std::string body_of(SoupServerMessage* msg) {
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data == nullptr ? "" : data, size);
  g_bytes_unref(bytes);
  return out;
}

void handle_ipc(Server& server, SoupServerMessage* msg, std::string_view encoded_name) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  const char* accept = soup_message_headers_get_one(headers, "Accept");
  auto arguments = shell::call_arguments_from_body(type == nullptr ? "" : type, body_of(msg));
  if (!arguments) {
    respond(msg, 400, "application/json", json(arguments.error()).dump());
    return;
  }
  shell::UiCall call{appcontext::percent_decode(encoded_name), std::move(*arguments),
                     appcontext::Caller{true, "main", "main"}};
  soup_server_message_pause(msg);
  g_object_ref(msg);
  TestHost* host = server.host;
  server.channel->handle(std::move(call), [msg, host, accept = std::string(accept ? accept : "")](
                                              shell::CommandResult result) {
    host->run_on_main([msg, accept, result = std::move(result)]() mutable {
      auto answer = shell::http_answer(std::move(result), accept);
      respond(msg, answer.status, std::string(answer.content_type).c_str(), std::move(answer.body));
      soup_server_message_unpause(msg);
      g_object_unref(msg);
    });
  });
}

void handle_events(Server& server, SoupServerMessage* msg) {
  soup_server_message_set_status(msg, 200, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  // A comment line opens the stream at once, so clients see the connection established.
  static const char kHello[] = ": connected\n\n";
  soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC, kHello,
                           sizeof kHello - 1);
  server.host->event_clients_.insert(msg);
  g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer data) {
                     static_cast<TestHost*>(data)->event_clients_.erase(m);
                   }),
                   server.host);
}

void handle_test(Server& server, SoupServerMessage* msg, std::string_view path, bool post) {
  TestHost& host = *server.host;
  if (path == "/test/dialog" && post) {
    auto answer = json::parse(body_of(msg), nullptr, false);
    if (answer.is_discarded() || !host.dialogs_.queue(answer)) {
      respond(msg, 400, "application/json",
              json("expected a path text, null or {\"url\": ...}").dump());
      return;
    }
    respond(msg, 200, "application/json", "null");
  } else if (path == "/test/dialogs" && !post) {
    respond(msg, 200, "application/json", host.dialogs_.shown().dump());
  } else if (path == "/test/emit" && post) {
    auto request = json::parse(body_of(msg), nullptr, false);
    if (!request.is_object() || !request.contains("event") || !request["event"].is_string()) {
      respond(msg, 400, "application/json", json("expected {\"event\": NAME}").dump());
      return;
    }
    host.emit(request["event"].get<std::string>(), request.value("payload", json()));
    respond(msg, 200, "application/json", "null");
  } else if (path == "/test/window" && !post) {
    respond(msg, 200, "application/json", host.window_.report(host.opened_, host.restarts_).dump());
  } else {
    respond(msg, 404, "application/json", json("no such test endpoint").dump());
  }
}

void handle_asset(Server& server, SoupServerMessage* msg, const std::string& path) {
  auto response = appcontext::serve_asset(server.host->context().assets, path);
  if (response.content_type == "text/html") {
    response.body = shell::inject_scripts_into_html(std::move(response.body),
                                                    std::string(shell::ui_bridge_script()) + "\n" +
                                                        server.page_settings_script + "\n" +
                                                        server.plugins->ui_scripts());
  }
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(
      headers, "Set-Cookie",
      ("mervane_test_token=" + server.token + "; Path=/; HttpOnly; SameSite=Strict").c_str());
  respond(msg, response.status, response.content_type.c_str(), std::move(response.body));
}

void handle_request(SoupServer*, SoupServerMessage* msg, const char* path_c, GHashTable* query,
                    gpointer data) {
  Server& server = *static_cast<Server*>(data);
  if (!authorised(msg, query, server.token)) {
    respond(msg, 403, "application/json", json("missing or wrong test token").dump());
    return;
  }
  const std::string method = soup_server_message_get_method(msg);
  const bool post = method == "POST";
  const std::string_view path = path_c;
  if (post && path.starts_with("/ipc/")) {
    handle_ipc(server, msg, path.substr(5));
  } else if (path == "/events" && method == "GET") {
    handle_events(server, msg);
  } else if (path.starts_with("/test/")) {
    handle_test(server, msg, path, post);
  } else if (method == "GET" || method == "HEAD") {
    // Keep the raw path (percent-encoding included) for the asset lookup.
    GUri* uri = soup_server_message_get_uri(msg);
    handle_asset(server, msg, g_uri_get_path(uri));
  } else {
    respond(msg, 405, "application/json", json("method not allowed").dump());
  }
}

}  // namespace

int main(int argc, char** argv) {
  guint port = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--port") port = static_cast<guint>(std::stoi(argv[i + 1]));
  }

  start_test_log();
  platform::fail_writes_past_the_file_size_limit();
  appcontext::ApplicationContext context =
      appcontext::generate_app_context(appcontext::AssetTable::embedded());
  auto& updater = context.config.plugins["updater"];
  if (const char* endpoint = std::getenv("MERVANE_TEST_UPDATE_ENDPOINT")) {
    updater["endpoints"] = json::array({endpoint});
  }
  if (const char* key = std::getenv("MERVANE_TEST_UPDATER_PUBKEY")) updater["pubkey"] = key;
  if (const auto ca_file = env_text("MERVANE_TEST_CA_FILE"); !ca_file.empty())
    http::trust_only_certificate_authorities(ca_file);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  TestHost host(context, loop);

  shell::PluginRegistry plugins;
  plugins.add(shell::app_plugin());
  plugins.add(shell::event_plugin());
  plugins.add(shell::window_plugin());
  plugins.add(shell::window_state_plugin({}));
  plugins.add(shell::dialog_plugin());
  plugins.add(shell::updater_plugin());
  lib::add_updater_commands(
      plugins, updater::InstallTarget{env_text("MERVANE_TEST_INSTALL_DIR"), "mervane-testhost"});
  plugins.add(shell::process_plugin([&host]() { ++host.restarts_; }));
  plugins.add(
      shell::shell_plugin([&host](const std::string& uri) -> std::expected<void, std::string> {
        host.opened_.push_back(uri);
        return {};
      }));
  plugins.add(shell::log_plugin());

  shell::CommandChannel channel(host, plugins, lib::invoke_handler);
  Server server{&host, &channel, &plugins, random_token(), page_settings_script()};

  SoupServer* soup = soup_server_new("server-header", "mervane-testhost", nullptr);
  soup_server_add_handler(soup, nullptr, handle_request, &server, nullptr);
  GError* error = nullptr;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, port);
  if (!soup_server_listen(soup, address, static_cast<SoupServerListenOptions>(0), &error)) {
    std::cerr << "mervane-testhost: cannot listen: " << error->message << "\n";
    return 1;
  }
  g_object_unref(address);
  g_object_unref(loopback);

  GSList* uris = soup_server_get_uris(soup);
  const int bound = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  std::cout << "http://127.0.0.1:" << bound << "/?token=" << server.token << std::endl;

  g_main_loop_run(loop);
  return 0;
}
