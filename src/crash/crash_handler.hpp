// The native crash handlers of the application process. On a fatal signal the crashing thread sends
// its registers to the crash reporter over the hand-over socket, waits until the dump is written,
// then lets the signal take its course (the handler that was there before ours, or the default
// action), so the process still ends by its signal. Everything here runs in signal context and
// keeps to async-signal-safe calls.
#pragma once

#include <cstddef>

namespace mervane::crash {

// Makes `fd` the socket to the reporter (-1: none) and installs the handlers for SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGSYS.
void install_crash_handlers(int fd);

// Sends one message to the reporter without waiting (dropped when its socket is full). False once
// there is no reporter to send to.
bool send_to_reporter(const void* data, std::size_t size);

// Gives the calling thread an alternate signal stack, so that a stack overflow can still be
// reported. Threads created by the program should call it once; it is freed when the thread ends.
void protect_this_thread();

}  // namespace mervane::crash
