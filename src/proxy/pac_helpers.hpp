// The helper functions every PAC script may call (isPlainHostName, shExpMatch, dateRange, ...),
// as JavaScript run before the script itself (pac_helpers.js, compiled in). dnsResolve and
// myIpAddress are native and must be defined first.
#pragma once

#include <string_view>

namespace mervane::proxy {

std::string_view pac_helpers_script();

}  // namespace mervane::proxy
