// Where crash reporting joins the start-up: the crash-report library (src/crash) set up as the
// application uses it.
#pragma once

#include "shell/plugin.hpp"

namespace mervane::startup {

// Start-up steps 1 to 4: the release name, the crash-report client, the out-of-process reporter
// (a process started as the reporter serves and exits here, before any window exists) and the
// `log_panic` hook (crash::set_panic_hook).
void start_crash_reporting();

// The first plugin: the page's crash-report bridge ("plugin:sentry|breadcrumb", "|envelope")
// and its error-reporting page script.
shell::Plugin crash_report_bridge_plugin();

}  // namespace mervane::startup
