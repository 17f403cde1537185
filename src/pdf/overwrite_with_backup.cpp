#include "pdf/overwrite_with_backup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "log/log.hpp"
#include "pdf/clear_hidden_attribute.hpp"
#include "pdf/export_pages.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace mervane::pdf {
namespace {

namespace fs = std::filesystem;

// A link is followed to the file it names, so that saving through a link updates that file
// instead of replacing the link with a file of its own.
std::string resolved_target(const std::string& target) {
  std::error_code error;
  if (fs::is_symlink(target, error)) {
    fs::path real = fs::canonical(target, error);
    if (!error) return real.string();
  }
  return target;
}

// Makes the rename itself survive a crash of the machine; a failure only costs that guarantee.
void sync_folder(const fs::path& folder) {
  const platform::UniqueFd fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

}  // namespace

std::string overwrite_failure_text(int code) {
  switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return "ファイルを上書きできません。他のアプリケーションでファイルが開かれている可能性があり"
             "ます。"
             "閉じてから再試行してください。(" +
             platform::os_error_text(code) + ")";
    default:
      return "ファイルの上書きに失敗しました: " + platform::os_error_text(code);
  }
}

std::expected<void, std::string> overwrite_with_backup(
    const std::string& target_path, const std::vector<config::PageSource>& sources,
    const CacheMap& cache, const std::function<bool()>& backup_on_overwrite) {
  const fs::path given(target_path);
  if (target_path.empty() || given == given.root_path()) {
    return std::unexpected("親ディレクトリが取得できません");
  }
  const std::string target = resolved_target(target_path);
  const fs::path folder = fs::path(target).parent_path();

  struct stat target_info {};
  const bool target_exists = ::stat(target.c_str(), &target_info) == 0;

  if (backup_on_overwrite() && target_exists) {
    const std::string backup = target_path + ".bak";
    std::error_code error;
    fs::copy_file(target, backup, fs::copy_options::overwrite_existing, error);
    if (error)
      return std::unexpected("バックアップの作成に失敗: " + platform::os_error_text(error));
    log::info("app_lib::pdf", "バックアップを作成しました: " + backup);
  }

  const fs::path temp =
      folder / ("~mervane_tmp_" + std::to_string(platform::process_id()) + ".pdf");
  // A leftover of an earlier crash of this process id; a link placed there is removed, not
  // followed.
  ::unlink(temp.c_str());
  WriteOptions options;
  options.create_new = true;
  options.sync = true;
  if (target_exists) options.mode = target_info.st_mode & 07777;
  if (auto exported = export_pages(sources, temp.string(), cache, options); !exported) {
    ::unlink(temp.c_str());
    return std::unexpected(exported.error());
  }

  // A rename needs only the folder's permission: a target that may not be written (or that
  // nobody may write, which binds the superuser too) refuses the save as writing into it would.
  int refused = 0;
  if (target_exists && ::access(target.c_str(), W_OK) != 0) {
    refused = errno;
  } else if (target_exists && S_ISREG(target_info.st_mode) && (target_info.st_mode & 0222) == 0) {
    refused = EACCES;
  }
  if (refused != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
    const int code = refused != 0 ? refused : errno;
    ::unlink(temp.c_str());
    return std::unexpected(overwrite_failure_text(code));
  }
  sync_folder(folder);
  clear_hidden_attribute(target);
  return {};
}

}  // namespace mervane::pdf
