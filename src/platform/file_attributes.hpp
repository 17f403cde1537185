// The hidden attribute of a file. On Linux only the FAT family of file systems keeps one (read and
// written through the FAT attribute ioctls); on every other file system no file is hidden and
// nothing is ever changed.
#pragma once

#include <optional>
#include <string>

namespace mervane::platform {

// Whether the file carries the hidden attribute; none when its attributes cannot be read (no such
// file, or a file system without attributes).
std::optional<bool> hidden_attribute(const std::string& path);

// Removes the hidden attribute, keeping the file's other attributes. Failures are ignored.
void remove_hidden_attribute(const std::string& path);

}  // namespace mervane::platform
