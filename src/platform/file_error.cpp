/*
 * Sorts errno values into the few kinds that callers act on and keeps the number, so that the text
 * can be made later. Code 0 marks a refusal with no errno behind it.
 */
#include "platform/file_error.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include "platform/os_error.hpp"

namespace mervane::platform {

std::string FileError::text() const {
  // Both conditions matter: a folder has the same kind but carries EISDIR, so it gets the system's
  // message.
  if (code == 0 && kind == FileErrorKind::not_regular_file) return "通常のファイルではありません";
  return os_error_text(code);
}

FileError file_error(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return {FileErrorKind::not_found, code};
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return {FileErrorKind::permission_denied, code};
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return {FileErrorKind::no_space, code};
    case EISDIR:
      return {FileErrorKind::not_regular_file, code};
    default:
      return {FileErrorKind::other, code};
  }
}

void fail_writes_past_the_file_size_limit() {
  // With the signal ignored the write itself returns EFBIG, which file_error turns into no_space.
  std::signal(SIGXFSZ, SIG_IGN);
}

FileError not_regular_file_error() {
  return {FileErrorKind::not_regular_file, 0};
}

std::optional<FileError> refusal_of_file_type(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return file_error(EISDIR);
  return not_regular_file_error();
}

}  // namespace mervane::platform
