#include "startup/crash_reporting.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crash/crash.hpp"
#include "startup/process_args.hpp"

namespace mervane::startup {
void start_crash_reporting() {
  // Step 1: the release name, which the settings carry.
  const crash::Settings settings = crash::compiled_settings();

  // A process started as the crash reporter serves here and ends: no toolkit, no window.
  auto args = collect_process_args();
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (auto code = crash::maybe_run_reporter(static_cast<int>(args.size()), argv.data(), settings))
    std::exit(*code);

  // Step 2: the client, the process-wide current one.
  auto client = crash::Client::create(settings);
  if (!client) crash::fatal_error(client.error());
  crash::set_current_client(*client);
  // Page reports still queued when the window closes get 2 seconds to go out.
  std::atexit([] {
    if (auto current = crash::current_client()) current->flush(2.0);
  });

  // Step 3: the reporter; its result is not looked at.
  static const crash::ReporterHandle reporter = crash::start(**client);
  (void)reporter;

  // Step 4: `log_panic` for our fatal errors and for exceptions nobody caught.
  crash::set_panic_hook(&crash::log_panic);
}

shell::Plugin crash_report_bridge_plugin() {
  shell::Plugin plugin{"sentry", {}, crash::page_error_script(crash::init_release_name())};
  plugin.commands["breadcrumb"] = {
      shell::Runs::in_order, [](const nlohmann::json& args, shell::AppHandle&) {
        return crash::breadcrumb_command(crash::current_client().get(), args);
      }};
  plugin.commands["envelope"] = {
      shell::Runs::in_order, [](const nlohmann::json& args, shell::AppHandle&) {
        return crash::envelope_command(crash::current_client().get(), args);
      }};
  return plugin;
}

}  // namespace mervane::startup
