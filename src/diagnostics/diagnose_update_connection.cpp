/*
 * Probes the manifest address and folds the outcome into a ConnectionDiagnosis. Control runs from
 * proxy lookup through client building to a head-only request; a failed build ends the run early,
 * while an answer with any status counts as having got through. The retry helper only writes to
 * the log, so its outcome cannot change what the caller receives.
 */
#include "diagnostics/diagnose_update_connection.hpp"

#include "diagnostics/classify_connection_error.hpp"
#include "http/http_client.hpp"
#include "log/log.hpp"
#include "proxy/resolve_proxy.hpp"
#include "updater/update_settings.hpp"

namespace mervane::diagnostics {
namespace {

constexpr const char* kTarget = "app_lib::diagnostics";
constexpr const char* kUserAgent = "Mervane-Updater/1.0";

const char* flag(bool value) {
  return value ? "true" : "false";
}

// NoProxy switches off the proxy environment variables as well, so an answer here after the
// failure before it points to the proxy rather than the server.
void retry_without_proxy(const DiagnosticSetup& setup) {
  log::info(kTarget, "[diagnostics] retrying without proxy...");
  auto client = http::Client::build(
      {.timeout = setup.timeout, .user_agent = kUserAgent, .proxy = http::NoProxy{}});
  if (!client) return;
  const auto status = client->fetch_head(setup.manifest_url);
  if (status) {
    log::info(kTarget, "[diagnostics] direct: TLS OK, HTTP " + std::to_string(*status));
  } else {
    log::warn(kTarget, "[diagnostics] direct also failed: " + status.error().detailed_text() +
                           " (classified=" +
                           std::string(name_of(classify_connection_error(status.error()))) + ")");
  }
}

}  // namespace

DiagnosticSetup default_diagnostic_setup() {
  return {.manifest_url = updater::kUpdateEndpoint,
          .timeout = std::chrono::seconds(30),
          .resolve_proxy = [](const std::string& url) { return proxy::resolve_proxy(url); }};
}

ConnectionDiagnosis diagnose_update_connection(const DiagnosticSetup& setup) {
  ConnectionDiagnosis diagnosis;
  // A setup built by hand must fill resolve_proxy: it is empty by default, and calling an empty
  // std::function throws std::bad_function_call.
  const auto proxy = setup.resolve_proxy(setup.manifest_url);
  diagnosis.proxy_used = proxy.has_value();
  log::debug(kTarget, "[diagnostics] proxy: " + proxy.value_or("direct"));

  http::ClientSettings settings{.timeout = setup.timeout, .user_agent = kUserAgent};
  if (proxy) {
    log::info(kTarget, "[diagnostics] プロキシ適用: " + *proxy);
    // A rejected proxy URL does not end the run. settings.proxy then keeps AutomaticProxy, and the
    // proxy environment variables decide the route.
    if (auto made = http::make_proxy(*proxy)) {
      settings.proxy = std::move(*made);
    } else {
      log::warn(kTarget, "[diagnostics] proxy config error: " + made.error().detailed_text() +
                             " (url=" + *proxy + ")");
    }
  } else {
    log::info(kTarget, "[diagnostics] プロキシなし、直接接続を使用");
  }
  auto client = http::Client::build(std::move(settings));
  if (!client) {
    log::error(kTarget, "[diagnostics] client build failed: " + client.error().message);
    // Nothing was sent, so tls_ok stays false and http_status stays empty.
    diagnosis.error_code = ConnectionErrorClass::NetworkError;
    return diagnosis;
  }

  const auto status = client->fetch_head(setup.manifest_url);
  if (status) {
    // fetch_head succeeds for any final status, so getting here proves that the connection, with
    // TLS for an https address, was established.
    diagnosis.tls_ok = true;
    diagnosis.http_status = static_cast<std::uint16_t>(*status);
    log::info(kTarget, "[diagnostics] TLS OK, HTTP " + std::to_string(*status));
    // A 404 leaves tls_ok true and http_status 404, with HttpError as the cause.
    if (*status < 200 || *status > 299) diagnosis.error_code = ConnectionErrorClass::HttpError;
  } else {
    const auto& error = status.error();
    const auto cause = classify_connection_error(error);
    log::warn(kTarget, "[diagnostics] request failed: " + error.detailed_text());
    log::debug(kTarget, std::string("[diagnostics] error detail: is_timeout=") +
                            flag(error.timeout) + ", is_connect=" + flag(error.connect) +
                            ", is_status=" + flag(error.kind == http::ErrorKind::status) +
                            ", is_redirect=" + flag(error.kind == http::ErrorKind::redirect) +
                            ", classified=" + std::string(name_of(cause)));
    diagnosis.error_code = cause;
    // The time-out applies to each request separately, so with the default 30 s two silent routes
    // can hold the caller for about 60 s.
    if (proxy) retry_without_proxy(setup);
  }
  log::info(kTarget,
            std::string("[diagnostics] result: tls_ok=") + flag(diagnosis.tls_ok) +
                ", error_code=" +
                (diagnosis.error_code ? "Some(" + std::string(name_of(*diagnosis.error_code)) + ")"
                                      : "None"));
  return diagnosis;
}

}  // namespace mervane::diagnostics
