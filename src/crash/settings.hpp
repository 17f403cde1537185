// What the crash-report client and its reporter process are told: where reports go and which
// release they describe. The application takes compiled_settings(); tests build their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mervane::crash {

struct Settings {
  // Destination of reports; empty sends nothing (dumps are still written).
  std::string dsn;
  std::string release;
  // Extra certificate authorities to trust besides the system's (tests with their own server).
  std::optional<std::filesystem::path> ca_file;
};

// The destination fixed when the application was built and the release name.
Settings compiled_settings();

}  // namespace mervane::crash
