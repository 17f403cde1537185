// Reading any number of source files with a few open descriptors. The reader takes a file's
// objects from the disk as it needs them, up to the writing of the output, so every loaded source
// would otherwise hold its file open until then: a drawing set of one file per sheet ran out of
// descriptors. Files read through one pool share a fixed number of descriptors; the least recently
// read file is closed when another one needs to open, and opened again when it is read again. A
// file opened again must still be the file that was loaded: one replaced or changed in between is
// refused rather than mixed into the output.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <qpdf/InputSource.hh>
#include <string>
#include <vector>

#include "pdf/prev_blanking.hpp"
#include "platform/file_error.hpp"
#include "platform/unique_fd.hpp"

namespace mervane::pdf {

class PooledFileSource;

// Not thread-safe: the sources of one pool are read by one thread at a time.
class FilePool {
 public:
  // How many descriptors an assembly keeps open at most.
  static constexpr std::size_t kDefaultCapacity = 16;

  explicit FilePool(std::size_t capacity = kDefaultCapacity);
  FilePool(const FilePool&) = delete;
  FilePool& operator=(const FilePool&) = delete;

  // The number of files of this pool that are open now.
  std::size_t open_files() const { return open_.size(); }

 private:
  friend class PooledFileSource;

  // The descriptor of `file`, opening it again (and closing the least recently used one) when
  // needed; marks `file` as the most recently used. Throws when the file cannot be opened or is no
  // longer the file that was loaded.
  int descriptor(PooledFileSource& file);
  // Adds `file`, open as `fd`, as the most recently used one, closing the least recently used
  // file when the pool is full.
  void admit(PooledFileSource& file, platform::UniqueFd fd);
  void forget(PooledFileSource& file);

  std::size_t capacity_;
  std::vector<PooledFileSource*> open_;  // least recently used first
};

// A file read through a pool, in the reader's terms.
class PooledFileSource : public InputSource {
 public:
  // Opens `path` (the descriptor joins the pool).
  static std::expected<std::shared_ptr<PooledFileSource>, platform::FileError> open(
      const std::string& path, std::shared_ptr<FilePool> pool);

  ~PooledFileSource() override;

  // From now on the reader sees spaces in `ranges` instead of the file's bytes: the recovery's
  // blanking, without a copy of the file.
  void blank(BlankRanges ranges);

  qpdf_offset_t findAndSkipNextEOL() override;
  const std::string& getName() const override { return name_; }
  qpdf_offset_t tell() override { return offset_; }
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override { seek(0, SEEK_SET); }
  size_t read(char* buffer, size_t length) override;
  void unreadCh(char) override;

 private:
  friend class FilePool;

  // What tells the loaded file from another one put in its place or changed since.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    bool operator==(const Identity& other) const;
  };

  PooledFileSource(std::string name, std::shared_ptr<FilePool> pool)
      : name_(std::move(name)), pool_(std::move(pool)) {}

  // Reads `length` bytes at `offset` straight into `out`, or, when `out` is null, the window's
  // worth into the window of recently read bytes, which then begins at `offset`. Answers the
  // number of bytes read: fewer only at the end of the file.
  std::size_t fill(qpdf_offset_t offset, char* out, std::size_t length);

  std::string name_;
  std::shared_ptr<FilePool> pool_;
  platform::UniqueFd fd_;
  Identity identity_;
  qpdf_offset_t offset_ = 0;
  // The reader asks for a few bytes at a time; they are served from this window, which is kept
  // only while the file is open.
  std::vector<char> window_;
  qpdf_offset_t window_start_ = 0;
  BlankRanges blanked_;
};

}  // namespace mervane::pdf
