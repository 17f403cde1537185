// The messages between the application process and its crash reporter, one per SEQPACKET datagram.
// The crash message is built inside a signal handler, so it is a plain fixed-size record.
#pragma once

#include <cstdint>
#include <string_view>

namespace mervane::crash::handover {

enum class Kind : std::uint32_t {
  keep_alive = 1,  // "still here": the reporter ends after 5 s without any message
  breadcrumb = 2,  // followed by one breadcrumb as JSON text
  crash = 3,       // a CrashMessage; the sender waits for `dumped`
  dumped = 4,      // reporter -> application: the dump is written, the process may end
};

struct CrashMessage {
  Kind kind = Kind::crash;
  std::uint32_t thread_id = 0;
  std::int32_t signal = 0;
  std::int32_t code = 0;
  std::uint64_t address = 0;
  // The crash site's registers from the signal's ucontext: mcontext gregs in their kernel order,
  // and the FXSAVE area.
  std::uint64_t gregs[23] = {};
  std::uint8_t fxsave[512] = {};
  bool has_fxsave = false;
};

inline constexpr std::size_t max_message = 64 * 1024;
inline constexpr std::string_view server_flag = "--crash-reporter-server";

}  // namespace mervane::crash::handover
