// Starting the crash reporter from the application process: a second process of the same
// executable, told the hand-over socket by its one argument "--crash-reporter-server=<socket>".
#pragma once

#include <sys/types.h>

#include "crash/crash_client.hpp"

namespace mervane::crash {

struct ReporterHandle {
  pid_t pid = -1;          // the reporter process, -1 when it could not be started
  bool connected = false;  // whether native crashes are captured
};

// Starts the reporter, connects to it (every 50 ms for up to 3 s), keeps it alive from a thread of
// its own (every 2.5 s) and installs the crash handlers. Any failure leaves the process running
// without native crash capture; the caller need not look at the result.
ReporterHandle start(Client& client);

}  // namespace mervane::crash
