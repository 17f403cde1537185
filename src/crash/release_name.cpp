/*
 * The function-local static lets concurrent first calls build the string only once.
 */
#include "crash/release_name.hpp"

namespace mervane::crash {

const std::string& init_release_name() {
  static const std::string name = std::string(MERVANE_PACKAGE_NAME) + "@" + MERVANE_PACKAGE_VERSION;
  return name;
}

}  // namespace mervane::crash
