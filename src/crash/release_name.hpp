// The release name that crash reports carry: the package name, "@" and the version
// ("mervane@0.4.0"). Formatted once per process and kept until the process ends.
#pragma once

#include <string>

namespace mervane::crash {

const std::string& init_release_name();

}  // namespace mervane::crash
