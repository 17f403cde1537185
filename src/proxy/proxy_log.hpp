// The log target of the proxy detection.
#pragma once

namespace mervane::proxy {

inline constexpr const char* kLogTarget = "app_lib::proxy::win";

}  // namespace mervane::proxy
