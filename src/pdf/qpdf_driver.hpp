// Protecting and unprotecting PDF files with the qpdf program that ships beside the executable
// (resources/qpdf/qpdf). Passwords never appear on qpdf's command line, where every local user
// could read them: they travel through its standard input.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mervane::pdf {

// The application's resource folder: the folder of the executable; none when it is unknown.
using ResourceDir = std::optional<std::filesystem::path>;

ResourceDir executable_resource_dir();

// resources/qpdf/qpdf under the resource folder, else under the working folder (as a relative
// path).
std::expected<std::string, std::string> find_qpdf(const ResourceDir& resources);

// The unprotected bytes of the protected file `pdf_path`. qpdf writes them into the per-user
// private temporary folder; that copy is removed on every path.
std::expected<std::vector<std::uint8_t>, std::string> qpdf_decrypt(const ResourceDir& resources,
                                                                   const std::string& pdf_path,
                                                                   const std::string& password);

struct EncryptLimits {
  std::chrono::milliseconds time_limit{30000};
  std::chrono::milliseconds poll_interval{100};
};

// Protects `pdf_path` in place with AES-256, `password` serving as user and owner password.
std::expected<void, std::string> qpdf_encrypt(const ResourceDir& resources,
                                              const std::string& pdf_path,
                                              const std::string& password,
                                              const EncryptLimits& limits = {});

}  // namespace mervane::pdf
