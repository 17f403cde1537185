/*
 * Runs the update connection diagnosis against local servers that play the manifest host and the
 * proxy. Each test builds its inputs with setup(), starts a log capture where it checks records,
 * and runs the diagnosis. It then compares the returned diagnosis, the log lines or the requests
 * the servers saw. Together the tests show when a failed attempt through a proxy is repeated
 * directly, and that the first attempt's result is the one returned.
 */
#include "diagnostics/diagnose_update_connection.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/child_process_run.hpp"
#include "local_server.hpp"
#include "log/log_capture.hpp"

namespace mervane::diagnostics {
namespace {

using namespace std::chrono_literals;
using enum ConnectionErrorClass;
using test::LocalServer;
using test::Reply;
using test::Request;

class DiagnoseUpdateConnection : public ::testing::Test {
 protected:
  // A proxy set in the surrounding environment could otherwise carry requests that a test expects
  // to go directly. The variables stay unset for the rest of the process.
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
  }

  // The lambda holds its own copy of the proxy and ignores the address it is asked about, so every
  // lookup gets the same answer.
  static DiagnosticSetup setup(std::string url, std::optional<std::string> proxy = std::nullopt) {
    return {.manifest_url = std::move(url),
            .timeout = 2s,
            .resolve_proxy = [proxy](const std::string&) { return proxy; }};
  }

  // Needs at least one captured record, since back() on an empty list is undefined.
  static std::string last_record(const log::Capture& capture) { return capture.records().back(); }

  // Matches a part of a record, so callers can leave out the target and level in front.
  static bool logged(const log::Capture& capture, const std::string& text) {
    for (const auto& record : capture.records()) {
      if (record.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(DiagnoseUpdateConnection, AnAnswerWithoutProxyIsASuccess) {
  LocalServer server([](const Request&) { return Reply{.body = R"({"version":"0.5.0"})"}; });
  log::Capture capture;
  const auto diagnosis = diagnose_update_connection(setup(server.url("/latest.json")));
  // The server speaks plain HTTP, yet tls_ok is true: it tells that the connection came about, not
  // that it was encrypted.
  EXPECT_EQ(serialize_connection_diagnosis(diagnosis),
            R"({"proxy_used":false,"tls_ok":true,"http_status":200,"error_code":null})");
  EXPECT_EQ(last_record(capture),
            "[app_lib::diagnostics][INFO] [diagnostics] result: tls_ok=true, error_code=None");
  EXPECT_TRUE(logged(capture, "[diagnostics] プロキシなし、直接接続を使用"));
  // ASSERT stops the test here, before requests()[0] could index an empty list.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "Mervane-Updater/1.0");
}

TEST_F(DiagnoseUpdateConnection, AnErrorStatusThroughTheProxyIsNotRetried) {
  LocalServer manifest([](const Request&) { return Reply{.status = 404}; });
  // A forward proxy receives the absolute address and answers for the server.
  LocalServer proxy([](const Request& request) {
    // A relative target such as "/latest.json" would get 400, so the expected 404 also proves that
    // the client sent the absolute form.
    return request.target.starts_with("http://") ? Reply{.status = 404, .body = "blocked"}
                                                 : Reply{.status = 400};
  });
  log::Capture capture;
  const auto diagnosis =
      diagnose_update_connection(setup(manifest.url("/latest.json"), proxy.url()));
  EXPECT_EQ(serialize_connection_diagnosis(diagnosis),
            R"({"proxy_used":true,"tls_ok":true,"http_status":404,"error_code":"HttpError"})");
  // Both servers answer 404, so the status cannot tell who replied; the request counts can.
  EXPECT_EQ(proxy.requests().size(), 1u);
  EXPECT_TRUE(manifest.requests().empty());
  EXPECT_TRUE(logged(capture, "[diagnostics] プロキシ適用: " + proxy.url()));
  EXPECT_FALSE(logged(capture, "retrying without proxy"));
  EXPECT_EQ(
      last_record(capture),
      "[app_lib::diagnostics][INFO] [diagnostics] result: tls_ok=true, error_code=Some(HttpError)");
}

TEST_F(DiagnoseUpdateConnection, ATimeOutThroughTheProxyStaysTheAnswerWhenTheDirectRetrySucceeds) {
  LocalServer manifest([](const Request&) { return Reply{}; });
  LocalServer silent_proxy([](const Request&) { return Reply{.never_answer = true}; });
  auto short_setup = setup(manifest.url("/latest.json"), silent_proxy.url());
  // The silent proxy uses up the whole limit, so this keeps the wait near 300 ms instead of 2 s.
  short_setup.timeout = 300ms;
  log::Capture capture;
  const auto diagnosis = diagnose_update_connection(short_setup);
  // The direct retry gets HTTP 200, but that shows only in the log; the returned diagnosis still
  // describes the attempt through the proxy.
  EXPECT_EQ(
      serialize_connection_diagnosis(diagnosis),
      R"({"proxy_used":true,"tls_ok":false,"http_status":null,"error_code":"ConnectionTimeout"})");
  EXPECT_TRUE(logged(capture, "[diagnostics] retrying without proxy..."));
  EXPECT_TRUE(logged(capture, "[diagnostics] direct: TLS OK, HTTP 200"));
  EXPECT_EQ(manifest.requests().size(), 1u);
}

TEST_F(DiagnoseUpdateConnection, FailuresAreSortedByCause) {
  // The client does not accept a self-signed certificate, which makes the handshake fail.
  LocalServer tls([](const Request&) { return Reply{}; }, LocalServer::Transport::tls_self_signed);
  // A proxy that turns the tunnel down: the connection never comes about.
  LocalServer no_tunnel([](const Request&) { return Reply{.status = 403}; });
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::closed_port());
  // A name is looked up in the hosts file alone (a failed proxy is retried directly, which looks
  // the name up too): no query leaves the machine.
  const struct {
    std::string url;
    std::optional<std::string> proxy;
    ConnectionErrorClass expected;
    bool names_a_host;
  } cases[] = {
      {tls.url("/latest.json"), std::nullopt, TlsHandshakeFailed, false},
      {refused + "/latest.json", std::nullopt, ConnectionRefused, false},
      {"http://updates.invalid/latest.json", std::nullopt, DnsResolutionFailed, true},
      {"http://updates.test/latest.json", refused, ProxyConnectionRefused, true},
      {"https://updates.test/latest.json", no_tunnel.url(), ProxyConnectionRefused, true},
  };
  // Gives -1 unless the diagnosis is a pure failure: no TLS success, no status and an error class.
  // The class becomes a number so that it can travel as text from the run below.
  const auto classified = [](const DiagnosticSetup& setup) {
    const auto diagnosis = diagnose_update_connection(setup);
    if (diagnosis.tls_ok || diagnosis.http_status || !diagnosis.error_code) return -1;
    return static_cast<int>(*diagnosis.error_code);
  };
  for (const auto& c : cases) {
    if (!c.names_a_host) {
      EXPECT_EQ(classified(setup(c.url, c.proxy)), static_cast<int>(c.expected)) << c.url;
      continue;
    }
    const auto outcome = mervane::testing::run_with_hosts_file_only(
        [&] { return std::to_string(classified(setup(c.url, c.proxy))); });
    // Where the hosts-file-only run reports "unavailable", the row is left unchecked instead of
    // failing.
    if (outcome.report != "unavailable") {
      EXPECT_EQ(outcome.report, std::to_string(static_cast<int>(c.expected))) << c.url;
    }
  }
}

TEST_F(DiagnoseUpdateConnection, AnUnusableProxyIsLoggedAndTheFailureRetriedWithoutAnyProxy) {
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/latest.json";
  log::Capture capture;
  const auto diagnosis = diagnose_update_connection(setup(refused, "http://;"));
  EXPECT_TRUE(diagnosis.proxy_used);
  EXPECT_EQ(diagnosis.error_code, ConnectionRefused);
  EXPECT_TRUE(logged(capture, "[WARN] [diagnostics] proxy config error: builder error"));
  EXPECT_TRUE(logged(capture, "(url=http://;)"));
  EXPECT_TRUE(logged(capture, "[diagnostics] direct also failed: error sending request for url (" +
                                  refused + ")"));
  EXPECT_TRUE(logged(capture, "(classified=ConnectionRefused)"));
}

TEST_F(DiagnoseUpdateConnection, AClientThatCannotBeBuiltIsANetworkErrorWithoutRequest) {
  auto broken = setup("http://updates.test/latest.json", "http://p:8080");
  // The zero time-out is what makes building the client fail; the proxy address itself is well
  // formed.
  broken.timeout = 0ms;
  log::Capture capture;
  const auto diagnosis = diagnose_update_connection(broken);
  EXPECT_EQ(serialize_connection_diagnosis(diagnosis),
            R"({"proxy_used":true,"tls_ok":false,"http_status":null,"error_code":"NetworkError"})");
  EXPECT_EQ(last_record(capture),
            "[app_lib::diagnostics][ERROR] [diagnostics] client build failed: builder error");
  // The run ends at the build error, before the closing result line would be logged.
  EXPECT_FALSE(logged(capture, "result:"));
}

TEST_F(DiagnoseUpdateConnection, WithoutAnUpdateHostItFailsCleanly) {
  auto unset = default_diagnostic_setup();
  unset.manifest_url = "";
  // Fixes the lookup to no proxy, so the machine's own settings cannot affect the outcome.
  unset.resolve_proxy = [](const std::string&) { return std::nullopt; };
  EXPECT_EQ(diagnose_update_connection(unset).error_code, NetworkError);
}

}  // namespace
}  // namespace mervane::diagnostics
