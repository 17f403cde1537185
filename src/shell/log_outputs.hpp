// Where log lines go once logging is switched on: standard output and "<name>.log" in the given
// folder, which rotates beyond 40000 bytes (the previous file is kept as "<name>.1.log").
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace mervane::shell {

inline constexpr std::size_t kLogFileMaxBytes = 40000;

// Adds both outputs to the logging facade. Fails when the folder or the file cannot be made.
std::expected<void, std::string> start_log_outputs(const std::filesystem::path& folder,
                                                   std::string_view file_stem);

}  // namespace mervane::shell
