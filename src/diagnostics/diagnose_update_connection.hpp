// The connection diagnostic: one GET of the update manifest through the detected proxy, recording
// whether an answer came and, if not, why; a failure through a proxy is tried once more without
// any proxy, for the log's sake. Everything found is logged under "app_lib::diagnostics".
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "diagnostics/connection_diagnosis.hpp"

namespace mervane::diagnostics {

struct DiagnosticSetup {
  std::string manifest_url;
  // Per request.
  std::chrono::milliseconds timeout{30000};
  // The proxy URL for an address, or none for a direct connection.
  std::function<std::optional<std::string>(const std::string& url)> resolve_proxy;
};

// With the built-in manifest address, 30 s per request and the system's proxy detection.
DiagnosticSetup default_diagnostic_setup();

ConnectionDiagnosis diagnose_update_connection(
    const DiagnosticSetup& setup = default_diagnostic_setup());

}  // namespace mervane::diagnostics
