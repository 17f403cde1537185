// Installing an update package: its archive is unpacked beside the application folder and the new
// folder takes the old one's place in one rename, so the application is never half-replaced.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace mervane::updater {

struct InstallTarget {
  std::filesystem::path app_dir;
  // Must exist in the package: a package without it would leave nothing to start.
  std::string executable_name;
};

// The folder and name of the running executable, as they were when first asked (before an update
// could move the running file away).
const InstallTarget& running_application();

// Unpacks the (already verified) gzip tar archive and swaps it in for target.app_dir. On failure
// the application folder is left as it was and nothing of the attempt remains.
std::expected<void, std::string> install_package(const std::filesystem::path& archive,
                                                 const InstallTarget& target);

}  // namespace mervane::updater
