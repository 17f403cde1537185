// The crash-report bridge for the page: the bodies of the page's commands
// "plugin:sentry|breadcrumb" and "plugin:sentry|envelope", and the error-reporting script the
// plugin puts into the page. Bodies answer the compact JSON text of their result or an error text.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "crash/crash_client.hpp"

namespace mervane::crash {

// {"breadcrumb": {...}}: keeps the breadcrumb for a crash report. Answers "null".
std::expected<std::string, std::string> breadcrumb_command(Client* client,
                                                           const nlohmann::json& args);

// {"envelope": "<envelope text>"}: sends the page's report (an error event) to the service.
// Answers "null".
std::expected<std::string, std::string> envelope_command(Client* client,
                                                         const nlohmann::json& args);

// The script that reports the page's uncaught errors and rejected promises as events of platform
// "javascript" with the page's latest breadcrumbs (console messages), through the two commands.
std::string page_error_script(const std::string& release);

// That script as page_error_script.js holds it, with the text "@RELEASE@" where the release
// name goes.
std::string_view page_error_script_source();

}  // namespace mervane::crash
