#include "platform/file_replacement.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/folders.hpp"

namespace mervane::platform {
namespace {

namespace fs = std::filesystem;

std::mutex hook_mutex;
std::function<void()> before_replace_hook;

// The temporary files that replacements of this process hold now, by device and inode. A file of
// this process's id that is not among them is the remains of an earlier process that had the same
// id. The lock also spans every clearing of a folder and the making of a temporary file.
std::mutex temp_mutex;
std::set<std::pair<dev_t, ino_t>> held_temps;

std::unexpected<FileError> failure(int code) {
  return std::unexpected(file_error(code));
}

// Saving through a link updates the file it names, as an in-place write would; the link stays.
fs::path follow_links(fs::path path) {
  for (int hop = 0; hop < 40; ++hop) {
    char text[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text - 1);
    if (length < 0) return path;
    fs::path next(std::string(text, static_cast<std::size_t>(length)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

fs::path folder_of(const fs::path& target) {
  return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// The process id inside a temporary file's name: prefix, decimal id, optional "-N", suffix.
std::optional<pid_t> temp_owner(std::string_view name, std::string_view prefix,
                                std::string_view suffix) {
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return std::nullopt;
  }
  std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  pid_t pid = 0;
  auto [end, error] = std::from_chars(middle.data(), middle.data() + middle.size(), pid);
  if (error != std::errc() || pid <= 0) return std::nullopt;
  std::string_view rest(end, middle.data() + middle.size() - end);
  if (!rest.empty()) {
    if (rest.front() != '-' || rest.size() == 1) return std::nullopt;
    for (char c : rest.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
    }
  }
  return pid;
}

bool process_runs(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

bool held_by_us(int dir_fd, const char* name) {
  struct stat info {};
  if (::fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return held_temps.contains({info.st_dev, info.st_ino});
}

// Removes what replacements cut off by a kill or a crash left in `folder`. A process of another
// user counts as running: its files are not ours to judge. Called with `temp_mutex` held.
void remove_stale_temporaries(const fs::path& folder, std::string_view prefix,
                              std::string_view suffix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  const auto self = static_cast<pid_t>(process_id());
  while (const dirent* entry = ::readdir(dir)) {
    const auto owner = temp_owner(entry->d_name, prefix, suffix);
    if (!owner) continue;
    const bool stale = *owner == self ? !held_by_us(dir_fd, entry->d_name) : !process_runs(*owner);
    if (stale) (void)::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

void sync_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The new content is already in place; a folder that cannot be synced changes nothing for
  // readers, only how well the rename survives a power cut.
  if (fd) (void)::fsync(fd.get());
}

// Checks an existing target, whose information (links followed) is `info`.
std::expected<void, FileError> check_existing(const fs::path& target, const struct stat& info) {
  // A pipe or a device would be swapped for a plain file by the rename.
  if (auto refused = refusal_of_file_type(info.st_mode)) return std::unexpected(*refused);
  // The rename would get past a read-only file; the user marked it so to keep it. A file that
  // nobody may write binds the superuser too.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return failure(errno);
  if ((info.st_mode & 0222) == 0) return failure(EACCES);
  return {};
}

}  // namespace

std::expected<void, FileError> check_replaceable(const fs::path& target) {
  const fs::path followed = follow_links(target);
  struct stat info {};
  if (::stat(followed.c_str(), &info) == 0) return check_existing(followed, info);
  if (errno != ENOENT) return failure(errno);
  return {};
}

std::expected<FileReplacement, FileError> FileReplacement::begin(const fs::path& path,
                                                                 const ReplaceOptions& options) {
  FileReplacement replacement;
  replacement.target_ = options.follow_links ? follow_links(path) : path;
  const fs::path& target = replacement.target_;

  struct stat info {};
  // A link that is not followed is replaced like a file that is not there.
  const int looked =
      options.follow_links ? ::stat(target.c_str(), &info) : ::lstat(target.c_str(), &info);
  if (looked == 0 && !S_ISLNK(info.st_mode)) {
    if (auto refused = check_existing(target, info); !refused) {
      return std::unexpected(refused.error());
    }
    replacement.kept_mode_ = info.st_mode & 07777;
  } else if (looked != 0 && errno != ENOENT) {
    return failure(errno);
  }

  const std::string prefix = options.temp_prefix.empty()
                                 ? "." + target.filename().string() + ".tmp-"
                                 : options.temp_prefix;
  const fs::path folder = folder_of(target);
  std::lock_guard lock(temp_mutex);
  remove_stale_temporaries(folder, prefix, options.temp_suffix);

  const std::string id = std::to_string(process_id());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        prefix + id + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + options.temp_suffix;
    fs::path candidate = target.parent_path() / name;
    replacement.fd_.reset(::open(candidate.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 options.new_file_mode));
    if (replacement.fd_) {
      replacement.temp_ = std::move(candidate);
      struct stat made {};
      if (::fstat(replacement.fd_.get(), &made) == 0) {
        replacement.held_ = std::pair(made.st_dev, made.st_ino);
        held_temps.insert(*replacement.held_);
      }
      if (replacement.kept_mode_) {
        // Only the superuser or a member of the group may hand the file on; others keep it.
        (void)::fchown(replacement.fd_.get(), info.st_uid, info.st_gid);
      }
      return replacement;
    }
    if (errno != EEXIST) return failure(errno);
  }
  return failure(EEXIST);
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      fd_(std::move(other.fd_)),
      kept_mode_(other.kept_mode_),
      held_(std::exchange(other.held_, std::nullopt)),
      committed_(other.committed_) {}

FileReplacement::~FileReplacement() {
  fd_.reset();
  if (committed_ || temp_.empty()) return;
  // Under the lock, so that no other replacement can meanwhile take the name or the inode.
  std::lock_guard lock(temp_mutex);
  (void)::unlink(temp_.c_str());
  if (held_) held_temps.erase(*held_);
}

std::expected<void, FileError> FileReplacement::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, FileError> FileReplacement::finish_writing() {
  if (!fd_) return {};
  if (kept_mode_ && ::fchmod(fd_.get(), *kept_mode_) != 0) return failure(errno);
  if (::fsync(fd_.get()) != 0) return failure(errno);
  if (fd_.close() != 0) return failure(errno);
  return {};
}

std::expected<void, FileError> FileReplacement::commit() {
  if (auto finished = finish_writing(); !finished) return finished;
  {
    std::lock_guard lock(hook_mutex);
    if (before_replace_hook) before_replace_hook();
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return failure(errno);
  committed_ = true;
  if (held_) {
    std::lock_guard lock(temp_mutex);
    held_temps.erase(*held_);
  }
  sync_folder(folder_of(target_));
  return {};
}

std::expected<void, FileError> replace_file(const fs::path& target, std::string_view bytes,
                                            const ReplaceOptions& options) {
  auto replacement = FileReplacement::begin(target, options);
  if (!replacement) return std::unexpected(replacement.error());
  if (auto written = replacement->write(bytes); !written) return written;
  return replacement->commit();
}

namespace {

// Copies what is left of `in` into `out`: in the kernel where the file systems allow it, otherwise
// through a buffer.
std::expected<void, FileError> copy_content(int in, FileReplacement& out) {
  while (true) {
    const ssize_t done = ::copy_file_range(in, nullptr, out.fd(), nullptr, 1 << 30, 0);
    if (done == 0) return {};
    if (done > 0 || errno == EINTR) continue;
    // A file system turns the call down before anything was copied.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    return failure(errno);
  }
  std::vector<char> buffer(1 << 16);
  while (true) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) return {};
    if (got < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    auto written = out.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (!written) return written;
  }
}

}  // namespace

std::expected<void, FileError> replace_file_with_copy(const fs::path& target,
                                                      const fs::path& source,
                                                      const ReplaceOptions& options) {
  // Without waiting for a writer, should the source be a pipe.
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in) return failure(errno);
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return failure(errno);
  if (auto refused = refusal_of_file_type(info.st_mode)) return std::unexpected(*refused);
  auto replacement = FileReplacement::begin(target, options);
  if (!replacement) return std::unexpected(replacement.error());
  if (auto copied = copy_content(in.get(), *replacement); !copied) return copied;
  return replacement->commit();
}

void set_before_replace_hook(std::function<void()> hook) {
  std::lock_guard lock(hook_mutex);
  before_replace_hook = std::move(hook);
}

}  // namespace mervane::platform
