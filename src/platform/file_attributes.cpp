/*
 * Reads and clears one FAT attribute bit through ioctls on a briefly opened descriptor. Where the
 * FAT ioctl macros are not defined at compile time, stubs take over that report no attributes and
 * change nothing.
 */
#include "platform/file_attributes.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>

#if __has_include(<linux/msdos_fs.h>)
#include <linux/msdos_fs.h>
#endif

namespace mervane::platform {

#if defined(FAT_IOCTL_GET_ATTRIBUTES) && defined(FAT_IOCTL_SET_ATTRIBUTES)

namespace {

std::optional<std::uint32_t> read_attributes(int fd) {
  std::uint32_t attributes = 0;
  if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0) return std::nullopt;
  return attributes;
}

}  // namespace

std::optional<bool> hidden_attribute(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path names a pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  auto attributes = read_attributes(fd);
  ::close(fd);
  if (!attributes) return std::nullopt;
  return (*attributes & ATTR_HIDDEN) != 0;
}

void remove_hidden_attribute(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  if (auto attributes = read_attributes(fd)) {
    // The ioctl sets the whole attribute word, so the other bits must be carried over from the
    // value just read: 0x23 becomes 0x21.
    std::uint32_t cleared = *attributes & ~static_cast<std::uint32_t>(ATTR_HIDDEN);
    (void)::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &cleared);
  }
  ::close(fd);
}

#else

std::optional<bool> hidden_attribute(const std::string&) {
  return std::nullopt;
}
void remove_hidden_attribute(const std::string&) {}

#endif

}  // namespace mervane::platform
