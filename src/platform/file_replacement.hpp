// Replacing a file's whole content so that a reader, a crash or a full disk sees either the old
// bytes or the new ones, never a cut-off mix: the new bytes go to a temporary file in the same
// folder, reach the disk, and are renamed over the target. Settings files, exported settings and
// every PDF file the program writes go through here.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_error.hpp"
#include "platform/unique_fd.hpp"

namespace mervane::platform {

struct ReplaceOptions {
  // Permission bits of a target that does not exist yet, less the umask. An existing target keeps
  // its own bits and, where this user may give them, its owner and group.
  mode_t new_file_mode = 0666;
  // The temporary file is named `temp_prefix` + this process's id + `temp_suffix` (with "-N"
  // after the id when that name is taken). An empty prefix means "." + the target's name + ".tmp-".
  // Files of that form whose process no longer runs (or that carry this process's id but are not
  // held by one of its replacements) are the remains of a cut-off replacement and are removed when
  // the next replacement of that form in the folder begins.
  std::string temp_prefix;
  std::string temp_suffix;
  // Whether a target that is a symbolic link stands for the file it names (which is then
  // replaced, the link staying) or for itself (the link is replaced by the new file and what it
  // names stays untouched). A file of our own beside the user's, such as a backup, is the latter:
  // anyone who may write the folder could have planted the link.
  bool follow_links = true;
};

// Whether `target` may be replaced: refuses what begin() refuses (a target that exists but is not
// a regular file, or that may not be written), links followed. A target that does not exist may.
std::expected<void, FileError> check_replaceable(const std::filesystem::path& target);

// One replacement under way. Whatever happens, the temporary file is gone once the object is
// destroyed without a successful commit().
class FileReplacement {
 public:
  // Follows symbolic links to the file they name (the links stay) unless the options say
  // otherwise. Refuses a target that exists but is not a regular file (not_regular_file; a folder
  // with the system's EISDIR) or that this user may not write, or that nobody may write
  // (permission_denied), then creates the temporary file.
  static std::expected<FileReplacement, FileError> begin(const std::filesystem::path& target,
                                                         const ReplaceOptions& options = {});

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // The temporary file, open for writing, until finish_writing().
  int fd() const { return fd_.get(); }
  // The file that commit() replaces, links followed.
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temp_path() const { return temp_; }

  std::expected<void, FileError> write(std::string_view bytes);

  // Gives the temporary file its permission bits, flushes it to the disk and closes it. Errors of
  // the written content (a full disk may only show here) come from this step.
  std::expected<void, FileError> finish_writing();

  // Puts the new content in place of the target (finishing the writing first when needed).
  std::expected<void, FileError> commit();

 private:
  FileReplacement() = default;

  std::filesystem::path target_;
  std::filesystem::path temp_;
  UniqueFd fd_;
  std::optional<mode_t> kept_mode_;
  // The temporary file's device and inode while this process holds it.
  std::optional<std::pair<dev_t, ino_t>> held_;
  bool committed_ = false;
};

// Writes `bytes` as the whole new content of `target`.
std::expected<void, FileError> replace_file(const std::filesystem::path& target,
                                            std::string_view bytes,
                                            const ReplaceOptions& options = {});

// Makes the whole content of the file `source` the new content of `target`: a copy that leaves
// either the old target or a complete copy, never a part of one.
std::expected<void, FileError> replace_file_with_copy(const std::filesystem::path& target,
                                                      const std::filesystem::path& source,
                                                      const ReplaceOptions& options = {});

// For tests: called once the new content is on disk, just before it replaces the target.
void set_before_replace_hook(std::function<void()> hook);

}  // namespace mervane::platform
