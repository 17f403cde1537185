/*
 * Picks per-user folders from environment variables, with fallbacks under HOME or, for temporary
 * files, under TMPDIR or /tmp. An unset, empty or relative variable counts as missing. Only the
 * fallback temporary folder is created and checked here; the other paths are returned without a
 * look at the disk.
 */
#include "platform/folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/os_error.hpp"

namespace mervane::platform {
namespace {

std::optional<std::filesystem::path> from_env(const char* name) {
  const char* value = std::getenv(name);
  // XDG says relative values are invalid and must be ignored.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> under_home(const char* relative) {
  auto home = from_env("HOME");
  if (!home) return std::nullopt;
  return *home / relative;
}

}  // namespace

std::optional<std::filesystem::path> roaming_data_dir() {
  if (auto dir = from_env("XDG_CONFIG_HOME")) return dir;
  return under_home(".config");
}

std::optional<std::filesystem::path> local_data_dir() {
  if (auto dir = from_env("XDG_DATA_HOME")) return dir;
  return under_home(".local/share");
}

std::expected<std::filesystem::path, std::string> private_temp_dir() {
  if (auto runtime = from_env("XDG_RUNTIME_DIR")) return *runtime;

  std::filesystem::path base = from_env("TMPDIR").value_or("/tmp");
  const uid_t uid = getuid();
  std::filesystem::path dir = base / ("mervane-" + std::to_string(uid));

  // EEXIST is no failure, since an earlier run may have made the folder; the checks below decide
  // whether it can be used.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(os_error_text(errno));
  }
  struct stat info {};
  // lstat rather than stat, so that a symbolic link under this predictable name fails S_ISDIR
  // instead of being followed.
  if (lstat(dir.c_str(), &info) != 0) {
    return std::unexpected(os_error_text(errno));
  }
  // The mask 0077 covers the group and other bits: 0700 passes, while 0750 leaves 0050 and is
  // refused.
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 0077) != 0) {
    return std::unexpected("unsafe temporary folder " + dir.string() +
                           ": not a private folder of this user");
  }
  return dir;
}

unsigned long process_id() {
  return static_cast<unsigned long>(getpid());
}

}  // namespace mervane::platform
