// Where the running program lives: its resources (models, dictionary, qpdf) ship beside it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace mervane::platform {

// The folder of the running executable (through /proc/self/exe).
std::expected<std::filesystem::path, std::string> executable_dir();

}  // namespace mervane::platform
