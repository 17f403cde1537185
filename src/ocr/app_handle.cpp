/*
 * Finds the running executable's folder and returns a failure as text.
 */
#include "ocr/app_handle.hpp"

#include "platform/os_error.hpp"

namespace mervane::ocr {

std::expected<std::filesystem::path, std::string> executable_folder() {
  std::error_code error;
  // The error_code overload reports failure without throwing.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(platform::os_error_text(error));
  return exe.parent_path();
}

}  // namespace mervane::ocr
