// The helper functions every PAC script may call (isPlainHostName, shExpMatch, dateRange, ...),
// as JavaScript run before the script itself. dnsResolve and myIpAddress are native and must be
// defined first.
#pragma once

namespace mervane::proxy {

extern const char* const kPacHelpersScript;

}  // namespace mervane::proxy
