// A failed file operation: what kind of failure it was, for callers that act on the kind, and the
// operating system's error number behind it. The text for users is made where the error leaves
// the program, usually from `text()`, never parsed back.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace mervane::platform {

enum class FileErrorKind {
  not_found,
  permission_denied,  // also a read-only file or file system, or a file in use
  no_space,           // the disk or the user's quota is full, or the file-size limit is reached
  not_regular_file,   // a folder, pipe, socket or device where a file was expected
  other,
};

struct FileError {
  FileErrorKind kind = FileErrorKind::other;
  // The system's error number; 0 for a refusal of our own (a pipe or a device named as a file).
  int code = 0;

  // The system's message followed by " (os error N)", or for a refusal of our own
  // "通常のファイルではありません".
  std::string text() const;
};

// The error for the system's error number `code`, of the kind that number belongs to.
FileError file_error(int code);

// Makes a write past the process's file-size limit (`ulimit -f`) fail with EFBIG, reported like a
// full disk, instead of ending the process with SIGXFSZ and losing the user's unsaved work. Called
// once at start-up; programs started later inherit it.
void fail_writes_past_the_file_size_limit();

// The refusal of something that exists but is not a regular file.
FileError not_regular_file_error();

// Why a file of type `mode` (st_mode, links followed) is no file to read or replace: a folder
// fails with the system's EISDIR, a pipe, socket or device with not_regular_file_error(). None
// for a regular file.
std::optional<FileError> refusal_of_file_type(mode_t mode);

}  // namespace mervane::platform
