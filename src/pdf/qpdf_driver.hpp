// Protecting and unprotecting PDF files with the qpdf program that ships beside the executable
// (resources/qpdf/qpdf). qpdf gets its whole job as JSON from a memory file on its standard input,
// so that no path or password can mean anything to it but a path or a password (on its command
// line, "@x" names a file of more arguments, "-x" an option) and passwords never appear on its
// command line, where every local user could read them.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.hpp"

namespace mervane::pdf {

// The application's resource folder: the folder of the executable; none when it is unknown.
using ResourceDir = std::optional<std::filesystem::path>;

ResourceDir executable_resource_dir();

// Why a qpdf run failed, and what the failing step reported; qpdf_error_text makes the text that
// users and the log see.
struct QpdfError {
  enum class Kind {
    not_found,       // no qpdf beside the executable or under the working folder
    no_input_file,   // the path names no file (it is empty) or no regular file
    start_failed,    // the job could not be prepared or qpdf not started
    wait_failed,     // qpdf's end could not be awaited
    timed_out,       // qpdf ran past the time limit (detail: its seconds) and was stopped
    decrypt_failed,  // qpdf ended with a non-zero code while decrypting
    encrypt_failed,  // qpdf ended with a non-zero code (or a signal) while encrypting
    read_failed,     // the decrypted copy could not be read
    replace_failed,  // the protected file could not take the place of the file (detail: the text)
  };
  Kind kind;
  std::string detail;            // the system's or qpdf's own text; may be empty
  platform::ExitCode exit_code;  // for encrypt_failed
};

std::string qpdf_error_text(const QpdfError& error);

// resources/qpdf/qpdf under the resource folder, else under the working folder (as a relative
// path).
std::expected<std::string, QpdfError> find_qpdf(const ResourceDir& resources);

// How long qpdf may run on a file: the floor, and one second more for every `bytes_per_second`
// bytes of the file, so that a large drawing set on a slow disk still opens and saves.
struct QpdfLimits {
  std::chrono::milliseconds floor{30000};
  std::uint64_t bytes_per_second = 4 * 1024 * 1024;

  std::chrono::milliseconds time_limit_for(std::uint64_t file_size) const;
};

// The unprotected bytes of the protected file `pdf_path`. qpdf writes them into a file of this
// process in the per-user private temporary folder, which is removed on every way out of the call;
// the copies of processes that ended meanwhile (killed while qpdf ran) are removed by the next
// decryption.
std::expected<std::vector<std::uint8_t>, QpdfError> qpdf_decrypt(const ResourceDir& resources,
                                                                 const std::string& pdf_path,
                                                                 const std::string& password,
                                                                 const QpdfLimits& limits = {});

// Protects `pdf_path` with AES-256, `password` serving as user and owner password. qpdf writes the
// protected file as a temporary file of the program's own file replacement, which then takes the
// file's place in one step: a failure or a kill leaves the file as it was, and nothing of qpdf's
// beside it.
std::expected<void, QpdfError> qpdf_encrypt(const ResourceDir& resources,
                                            const std::string& pdf_path,
                                            const std::string& password,
                                            const QpdfLimits& limits = {});

}  // namespace mervane::pdf
