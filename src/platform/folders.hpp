// Where the per-user folders of the desktop live on Linux, and the process id. This is the only
// place that knows the XDG variables; the rest of the code asks here.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace mervane::platform {

// The per-user roaming application-data folder: $XDG_CONFIG_HOME, else ~/.config.
// None when neither that variable nor a home folder is known.
std::optional<std::filesystem::path> roaming_data_dir();

// The per-user local application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> local_data_dir();

// The per-user private temporary folder: $XDG_RUNTIME_DIR when set, else "mervane-<uid>" under
// $TMPDIR or /tmp, created with mode 0700. A folder of that name that another user owns, or that
// others may enter, is refused: predictable names in a shared folder must not be ours to trust.
std::expected<std::filesystem::path, std::string> private_temp_dir();

// The id of this process.
unsigned long process_id();

}  // namespace mervane::platform
