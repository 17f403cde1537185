// Reduces a proxy list ("a:8080; b:8080") to the one proxy URL the HTTP client will use.
#pragma once

#include <string>

namespace mervane::proxy {

// The first non-empty entry (the whole trimmed list when there is none), with "http://" put in
// front unless it already names a scheme. Logs the choice when the list had several entries.
std::string pick_first_proxy(const std::string& list);

}  // namespace mervane::proxy
