/*
 * Supplies an empty start-up step and a plugin carrying only its name.
 */
#include "lib/startup/crash_reporting.hpp"

namespace mervane::startup {

void start_crash_reporting() {}

shell::Plugin crash_report_bridge_plugin() { return shell::Plugin{"sentry", {}, {}}; }

}  // namespace mervane::startup
