// Reading a file whole, the way settings files, imported settings and PDF files are read. Errors
// are the system's text followed by " (os error N)"; a folder fails like any unreadable file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace mervane::platform {

std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path);

// The same bytes in a string, unchecked (for formats that hold text but check it themselves, and
// for /proc files).
std::expected<std::string, std::string> read_whole_file_string(const std::filesystem::path& path);

// The file as text; bytes that are not UTF-8 fail with "stream did not contain valid UTF-8".
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);

}  // namespace mervane::platform
