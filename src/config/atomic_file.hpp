// Replaces a file's whole content so that a reader sees either the old bytes or the new ones,
// never a cut-off mix: the new bytes go to a temporary file beside it, reach the disk, and are
// renamed over the target.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace mervane::config {

// Writes `bytes` as the new content of `target`, keeping the mode of an existing file (new
// files get 0644 less the umask). A target that exists but may not be written by this user is
// refused, as an in-place write would be. Errors are the system's text ("... (os error N)");
// the old file is then untouched and no temporary file is left.
std::expected<void, std::string> replace_file_atomically(const std::filesystem::path& target,
                                                         std::string_view bytes);

// For tests: called once the new content is on disk, just before it replaces the target.
void set_before_replace_hook(std::function<void()> hook);

}  // namespace mervane::config
