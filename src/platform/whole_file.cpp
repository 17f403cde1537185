/*
 * Reads a file into memory in one piece and turns each failed system call into a text for the
 * caller. The type is checked twice: by path before the open, and on the open descriptor, since
 * the path may name something else by then. The byte and string readers share one template, and
 * the text reader adds a UTF-8 check to the string reader's result.
 */
#include "platform/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/utf8.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace mervane::platform {

namespace {

// Reads until the end into `bytes`, a vector of bytes or a string.
template <typename Bytes>
std::expected<Bytes, std::string> read_into(const std::filesystem::path& path) {
  if (auto refused = refuse_non_regular_file(path); !refused) {
    return std::unexpected(refused.error().text());
  }
  // Opened without waiting, so that a pipe put in the file's place since the check cannot hold
  // the open; the descriptor's own type decides.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::unexpected(os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(os_error_text(errno));
  if (auto refused = refusal_of_file_type(info.st_mode)) return std::unexpected(refused->text());
  // Non-blocking mode was wanted for the open alone. It is cleared here so that read waits for
  // data instead of failing with EAGAIN.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(os_error_text(errno));
  }
  Bytes bytes;
  // The size is only a hint that saves reallocations. Files under /proc report 0 and still have
  // content, and a file can grow meanwhile, so the loop goes on until read returns 0.
  if (info.st_size > 0) bytes.reserve(info.st_size);
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      // A signal arrived before any byte was transferred, so nothing is lost by asking again.
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

}  // namespace

std::expected<void, FileError> refuse_non_regular_file(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  if (auto refused = refusal_of_file_type(info.st_mode)) return std::unexpected(*refused);
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path) {
  return read_into<std::vector<std::uint8_t>>(path);
}

std::expected<std::string, std::string> read_whole_file_string(const std::filesystem::path& path) {
  return read_into<std::string>(path);
}

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  auto text = read_whole_file_string(path);
  if (!text) return std::unexpected(text.error());
  if (!common::is_valid_utf8(*text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

}  // namespace mervane::platform
