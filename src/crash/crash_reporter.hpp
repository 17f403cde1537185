// The crash reporter process: serves the application process that started it over the hand-over
// socket, writes a minidump of it when it crashes and sends the report. It ends with exit code 0
// once it has heard nothing for 5 seconds (as after the application has ended) or after a crash
// has been handled.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "crash/settings.hpp"

namespace mervane::crash {

inline constexpr std::chrono::milliseconds reporter_silence_limit{5000};

// When the arguments hold one beginning "--crash-reporter-server", this process is the reporter:
// serves the socket named after the "=" and answers the exit code. Otherwise answers nothing.
// Call it before any toolkit is initialised. An unparsable destination is a fatal error
// ("invalid value for DSN", exit code 101), as in the application itself.
std::optional<int> maybe_run_reporter(int argc, char** argv, const Settings& settings);

// The serving itself (the socket path without the flag).
int run_reporter(const std::string& socket_path, const Settings& settings);

}  // namespace mervane::crash
