#include "pdf/overwrite_with_backup.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "log/log.hpp"
#include "pdf/clear_hidden_attribute.hpp"
#include "pdf/export_pages.hpp"
#include "platform/file_replacement.hpp"

namespace mervane::pdf {
namespace {

namespace fs = std::filesystem;

// The new document is written beside the target under this name, followed by the process id.
// Files of this form left by a process that no longer runs (one killed while it saved) are removed
// by the next overwrite in that folder.
platform::ReplaceOptions temporary_beside_target() {
  platform::ReplaceOptions options;
  options.temp_prefix = "~mervane_tmp_";
  options.temp_suffix = ".pdf";
  return options;
}

}  // namespace

std::string overwrite_failure_text(const platform::FileError& error) {
  if (error.kind == platform::FileErrorKind::permission_denied) {
    return "ファイルを上書きできません。他のアプリケーションでファイルが開かれている可能性があり"
           "ます。閉じてから再試行してください。(" +
           error.text() + ")";
  }
  return "ファイルの上書きに失敗しました: " + error.text();
}

std::expected<void, std::string> overwrite_with_backup(
    const std::string& target_path, const std::vector<config::PageSource>& sources,
    const CacheMap& cache, const std::function<bool()>& backup_on_overwrite) {
  const fs::path given(target_path);
  if (target_path.empty() || given == given.root_path()) {
    return std::unexpected("親ディレクトリが取得できません");
  }

  struct stat target_info {};
  const bool target_exists = ::stat(target_path.c_str(), &target_info) == 0;
  // A target that will be refused gets no backup either: the user's folder changes not at all.
  if (auto replaceable = platform::check_replaceable(target_path); !replaceable) {
    return std::unexpected(overwrite_failure_text(replaceable.error()));
  }

  if (backup_on_overwrite() && target_exists) {
    // Written beside the backup and renamed over it: a kill or a full disk leaves the previous
    // backup as it was.
    const std::string backup = target_path + ".bak";
    // A first backup takes the target's permission bits, writable by its owner so that the
    // next backup may replace it.
    // A link planted at the backup's name is replaced, never written through.
    platform::ReplaceOptions options;
    options.new_file_mode = (target_info.st_mode & 0777) | S_IWUSR;
    options.follow_links = false;
    if (auto copied = platform::replace_file_with_copy(backup, target_path, options); !copied) {
      return std::unexpected("バックアップの作成に失敗: " + copied.error().text());
    }
    log::info("app_lib::pdf", "バックアップを作成しました: " + backup);
  }

  // The replacement follows a link to the file it names and keeps the target's permission bits;
  // it refuses a target that may not be written, as writing into it would be refused.
  auto written = write_pages(sources, target_path, cache, temporary_beside_target());
  if (!written) {
    if (const auto* text = std::get_if<std::string>(&written.error())) {
      return std::unexpected(*text);
    }
    return std::unexpected(overwrite_failure_text(std::get<platform::FileError>(written.error())));
  }
  if (auto committed = written->commit(); !committed) {
    return std::unexpected(overwrite_failure_text(committed.error()));
  }
  clear_hidden_attribute(written->target());
  return {};
}

}  // namespace mervane::pdf
