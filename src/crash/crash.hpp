// What start-up needs of crash capture, in the order it uses it:
//   if (auto code = crash::maybe_run_reporter(argc, argv, crash::compiled_settings())) return
//   *code; auto client = crash::Client::create(crash::compiled_settings());   // error:
//   fatal_error(...) crash::set_current_client(*client); static auto reporter =
//   crash::start(**client);                     // never examined
//   crash::set_panic_hook(&crash::log_panic);
// and the page bridge's command bodies and script (bridge.hpp).
#pragma once

#include "crash/bridge.hpp"
#include "crash/crash_client.hpp"
#include "crash/crash_handler.hpp"
#include "crash/crash_reporter.hpp"
#include "crash/panic.hpp"
#include "crash/release_name.hpp"
#include "crash/reporter_launch.hpp"
#include "crash/settings.hpp"
