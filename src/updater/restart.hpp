// Restarting the application after an update: the process replaces itself with the executable now
// at the running application's path, with the arguments it was started with.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace mervane::updater {

// The arguments the process was started with (argv[0] included).
std::vector<std::string> startup_arguments();

// Replaces the process image; returns only when that fails.
std::expected<void, std::string> restart_process(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& arguments);

// restart_process with the running application's executable and startup_arguments().
std::expected<void, std::string> restart_application();

}  // namespace mervane::updater
