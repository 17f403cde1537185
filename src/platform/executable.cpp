/*
 * Resolves the kernel's link to the running binary and returns its parent folder, or the system's
 * message when that fails.
 */
#include "platform/executable.hpp"

#include "platform/os_error.hpp"

namespace mervane::platform {

std::expected<std::filesystem::path, std::string> executable_dir() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(os_error_text(error));
  return exe.parent_path();
}

}  // namespace mervane::platform
