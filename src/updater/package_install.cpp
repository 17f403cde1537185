/*
 * Replaces an application folder with the contents of a gzip tar archive. install_package makes a
 * staging folder beside the current one, has unpack fill it, checks that the expected executable
 * arrived, and lets swap_folders exchange the two. Whatever then bears the staging name is
 * deleted: the old folder after success, the new one after a failure. running_application
 * describes the running program's own folder and has to be asked before an exchange.
 */
#include "updater/package_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "platform/os_error.hpp"

namespace mervane::updater {
namespace fs = std::filesystem;
namespace {

struct ReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};

// A relative path without "..": entries, and the links among them, stay within the new folder.
bool stays_inside(const char* path) {
  if (!path || path[0] == '\0') return false;
  const fs::path p(path);
  if (p.is_absolute()) return false;
  // The test looks at the text and not at the disk, so a link target such as "../lib/a.so" is
  // refused even where it would resolve inside the folder.
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}

std::expected<void, std::string> unpack(const fs::path& archive_path, const fs::path& into) {
  std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  std::unique_ptr<archive, WriteDeleter> writer(archive_write_disk_new());
  // PERM restores the stored modes without applying the umask; install_package later relies on the
  // execute bit. Folder times are applied when the writer is closed, here by its deleter as unpack
  // returns.
  archive_write_disk_set_options(
      writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK) {
    return std::unexpected(std::string("cannot open the update package: ") +
                           archive_error_string(reader.get()));
  }
  archive_entry* entry = nullptr;
  while (true) {
    const int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) return {};
    if (r != ARCHIVE_OK) {
      return std::unexpected(std::string("the update package is damaged: ") +
                             archive_error_string(reader.get()));
    }
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
      return std::unexpected("the update package holds an unsupported entry");
    }
    const char* hardlink = archive_entry_hardlink(entry);
    const char* symlink = type == AE_IFLNK ? archive_entry_symlink(entry) : nullptr;
    if (!stays_inside(archive_entry_pathname(entry)) || (hardlink && !stays_inside(hardlink)) ||
        (symlink && !stays_inside(symlink))) {
      return std::unexpected("the update package names a place outside the application folder");
    }
    // A relative path would be created under the working directory, so the staging folder goes in
    // front: "bin/tool" becomes "/opt/.app.update-Ab12Cd/bin/tool". A hard link's target needs the
    // same prefix, while a symbolic link's target is relative to the link itself and stays as it
    // is.
    archive_entry_set_pathname(entry, (into / archive_entry_pathname(entry)).c_str());
    if (hardlink) archive_entry_set_hardlink(entry, (into / hardlink).c_str());
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
      return std::unexpected(std::string("cannot unpack the update package: ") +
                             archive_error_string(writer.get()));
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int data;
    while ((data = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      // The offset is passed on because the blocks of a sparse file may leave gaps between them.
      if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
        return std::unexpected(std::string("cannot unpack the update package: ") +
                               archive_error_string(writer.get()));
      }
    }
    if (data != ARCHIVE_EOF) {
      return std::unexpected(std::string("the update package is damaged: ") +
                             archive_error_string(reader.get()));
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return std::unexpected(std::string("cannot unpack the update package: ") +
                             archive_error_string(writer.get()));
    }
  }
}

// Puts `fresh` where `current` is; afterwards `fresh` names the old folder.
std::expected<void, std::string> swap_folders(const fs::path& fresh, const fs::path& current) {
  // The exchange is atomic, so `current` names a folder throughout; both paths must be on one file
  // system.
  if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, current.c_str(), RENAME_EXCHANGE) == 0)
    return {};
  // EINVAL can mean a file system without this flag, and ENOSYS a kernel without the call. Other
  // errors are reported at once, with both folders where they were.
  if (errno != EINVAL && errno != ENOSYS) {
    return std::unexpected("cannot replace the application folder: " +
                           platform::os_error_text(errno));
  }
  // File systems without an exchanging rename: two renames, undone when the second fails.
  const fs::path parked = fs::path(fresh).concat(".old");
  if (rename(current.c_str(), parked.c_str()) != 0) {
    return std::unexpected("cannot replace the application folder: " +
                           platform::os_error_text(errno));
  }
  if (rename(fresh.c_str(), current.c_str()) != 0) {
    // Saved first, since the undoing rename may overwrite errno.
    const int error = errno;
    rename(parked.c_str(), current.c_str());
    return std::unexpected("cannot replace the application folder: " +
                           platform::os_error_text(error));
  }
  // The old folder takes the staging name, which install_package deletes.
  rename(parked.c_str(), fresh.c_str());
  return {};
}

}  // namespace

// The link follows the running file when its folder is renamed, so after an update it would name
// the old copy; the static keeps the first answer. An unreadable link leaves both members empty,
// and install_package refuses an empty folder.
const InstallTarget& running_application() {
  static const InstallTarget target = [] {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return InstallTarget{.app_dir = exe.parent_path(), .executable_name = exe.filename().string()};
  }();
  return target;
}

std::expected<void, std::string> install_package(const fs::path& archive,
                                                 const InstallTarget& target) {
  const fs::path current = target.app_dir.lexically_normal();
  struct stat info {};
  if (current.empty() || stat(current.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::unexpected("the application folder cannot be found");
  }
  // Beside the current folder, so that the two can be renamed into each other's place: for
  // "/opt/app" the pattern is "/opt/.app.update-XXXXXX", and mkdtemp replaces the X's in place.
  std::string pattern =
      (current.parent_path() / ("." + current.filename().string() + ".update-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    return std::unexpected("cannot prepare the update: " + platform::os_error_text(errno));
  }
  const fs::path staging = pattern;
  auto result = [&]() -> std::expected<void, std::string> {
    if (auto unpacked = unpack(archive, staging); !unpacked) return unpacked;
    struct stat exe {};
    const fs::path new_exe = staging / target.executable_name;
    // lstat does not follow links, so a symbolic link under the executable's name is refused, as
    // is a file without its owner's execute bit.
    if (lstat(new_exe.c_str(), &exe) != 0 || !S_ISREG(exe.st_mode) || !(exe.st_mode & S_IXUSR)) {
      return std::unexpected("the update package does not contain " + target.executable_name);
    }
    // mkdtemp creates the folder with mode 0700; without the old folder's mode, other users could
    // no longer enter the application folder. The mask drops the file type bits.
    chmod(staging.c_str(), info.st_mode & 07777);
    return swap_folders(staging, current);
  }();
  std::error_code ignored;
  fs::remove_all(staging, ignored);  // the old folder after a swap, the unused new one otherwise
  return result;
}

}  // namespace mervane::updater
