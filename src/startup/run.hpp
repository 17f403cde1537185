// The process from its entry to the running window: crash reporting, the plugins in their fixed
// order, the dispatcher, the application context built on a thread with an 8 MiB stack, the
// window and its event loop.
#pragma once

namespace mervane::startup {

inline constexpr int kExitOk = 0;

// Never returns: the end of the event loop ends the process with 0, a fatal error with 101.
[[noreturn]] void run();

// The entry point's body.
[[noreturn]] void app_main();

}  // namespace mervane::startup
