/*
 * Swaps in new file content by filling a temporary file in the target's folder and renaming it
 * over the target. replace_file_atomically drives TempFile in a fixed order: create, write_all,
 * finish, rename_to. Each step returns the system's error, and on an early return TempFile's
 * destructor closes and deletes what is left. The hook is shared by all threads and guarded by
 * hook_mutex.
 */
#include "config/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "platform/folders.hpp"
#include "platform/os_error.hpp"

namespace mervane::config {
namespace {

namespace fs = std::filesystem;

std::mutex hook_mutex;
std::function<void()> before_replace_hook;

std::unexpected<std::string> os_failure(int code) {
  return std::unexpected(platform::os_error_text(code));
}

// A symbolic link is written through, like an in-place write would: the link stays.
fs::path resolve_link(const fs::path& target) {
  std::error_code ec;
  if (!fs::is_symlink(target, ec)) return target;
  fs::path resolved = fs::read_symlink(target, ec);
  if (ec) return target;
  // A relative link counts from the folder the link is in: "/a/link" holding "b/c" means "/a/b/c".
  if (resolved.is_relative()) resolved = target.parent_path() / resolved;
  return resolved;
}

class TempFile {
 public:
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    // path_ is empty until create succeeds and again after rename_to, so only a file that was not
    // put in place is deleted.
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  std::expected<void, std::string> create(const fs::path& target, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Stays in the target's folder because rename cannot cross file systems. For process 42,
      // "conf.json" may give ".conf.json.tmp-42-0".
      fs::path candidate = target;
      candidate += ".tmp-" + std::to_string(platform::process_id()) + "-" +
                   std::to_string(counter.fetch_add(1));
      candidate.replace_filename("." + candidate.filename().string());
      // O_EXCL refuses an existing file, so a leftover is not overwritten; the next attempt gets a
      // fresh counter value.
      fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        path_ = std::move(candidate);
        return {};
      }
      if (errno != EEXIST) return os_failure(errno);
    }
    return os_failure(EEXIST);
  }

  std::expected<void, std::string> write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return os_failure(errno);
      }
      // write may take only part of the bytes; the rest goes round again.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

  std::expected<void, std::string> finish(std::optional<mode_t> exact_mode) {
    // Unlike the mode given to open, this one is not reduced by the umask, so an old file's exact
    // mode survives.
    if (exact_mode && ::fchmod(fd_, *exact_mode) != 0) return os_failure(errno);
    if (::fsync(fd_) != 0) return os_failure(errno);
    const int fd = fd_;
    // Given up before the close, so the destructor cannot close the same number again, even if
    // close fails.
    fd_ = -1;
    if (::close(fd) != 0) return os_failure(errno);
    return {};
  }

  std::expected<void, std::string> rename_to(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return os_failure(errno);
    path_.clear();
    return {};
  }

 private:
  int fd_ = -1;
  fs::path path_;
};

// A rename changes the folder, not the file, so the fsync in finish does not cover it.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The new content is already in place; a folder that cannot be synced changes nothing for
  // readers, so this is best effort.
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<void, std::string> replace_file_atomically(const fs::path& path,
                                                         std::string_view bytes) {
  const fs::path target = resolve_link(path);

  std::optional<mode_t> old_mode;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return os_failure(EISDIR);
    // Renaming would get past a read-only file; the user marked it so to keep it.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return os_failure(errno);
    old_mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return os_failure(errno);
  }

  TempFile temp;
  if (auto created = temp.create(target, 0644); !created) return created;
  if (auto written = temp.write_all(bytes); !written) return written;
  if (auto finished = temp.finish(old_mode); !finished) return finished;
  {
    std::lock_guard lock(hook_mutex);
    // Runs with hook_mutex held, so a hook must not call set_before_replace_hook: the mutex is not
    // recursive.
    if (before_replace_hook) before_replace_hook();
  }
  if (auto renamed = temp.rename_to(target); !renamed) return renamed;
  sync_folder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
  return {};
}

void set_before_replace_hook(std::function<void()> hook) {
  std::lock_guard lock(hook_mutex);
  before_replace_hook = std::move(hook);
}

}  // namespace mervane::config
