// The user's settings file, ~/.config/mervane/config.json. Nothing is cached: every caller reads
// the file again, and every change is written whole.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "config/records.hpp"

namespace mervane::config {

// The settings file's path; creates its folder as a side effect. Never fails.
std::filesystem::path config_path();

// The settings, or the defaults when the file is missing (then written), unreadable or malformed
// (then left untouched, with a warning in the log). Never fails.
AppConfig load_config();

// Replaces the settings file with `config` in the pretty form, atomically.
std::expected<void, std::string> save_config(const AppConfig& config);

}  // namespace mervane::config
