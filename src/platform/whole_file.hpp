// Reading a file whole, the way settings files, imported settings and PDF files are read. Errors
// are the system's text followed by " (os error N)". Only regular files are read: a folder, a
// pipe, a socket or a device fails (see refuse_non_regular_file) before anything is read.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_error.hpp"

namespace mervane::platform {

// Refuses a path that exists but, links followed, is not a regular file: a folder with the
// system's EISDIR, a pipe, socket or device with not_regular_file. Reading a pipe waits for a
// writer that may never come and a device such as /dev/zero never ends, so every file that the
// program reads, itself or through a library or a tool, is checked first. A path that cannot be
// looked at (missing, no access) passes: the reading reports that in its own words.
std::expected<void, FileError> refuse_non_regular_file(const std::filesystem::path& path);

std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path);

// The same bytes in a string, unchecked (for formats that hold text but check it themselves, and
// for /proc files).
std::expected<std::string, std::string> read_whole_file_string(const std::filesystem::path& path);

// The file as text; bytes that are not UTF-8 fail with "stream did not contain valid UTF-8".
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);

}  // namespace mervane::platform
