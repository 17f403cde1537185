/*
 * Leaves ca_file empty, so reports use the system's certificate authorities alone.
 */
#include "crash/settings.hpp"

#include "crash/release_name.hpp"

namespace mervane::crash {

Settings compiled_settings() {
  return Settings{MERVANE_CRASH_DSN, init_release_name(), {}};
}

}  // namespace mervane::crash
