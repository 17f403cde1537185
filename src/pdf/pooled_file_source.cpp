/*
 * Serves reads by offset from files whose descriptors may be closed in between. A read takes bytes
 * from the source's window first; when the position lies outside it, fill asks the pool for a
 * descriptor, which reopens and checks the file if needed, then reads the bytes and blanks the
 * marked ranges. The position is kept in the source, not in the descriptor, so closing a file
 * loses no state. The pool holds plain pointers to its open sources, so a source must leave the
 * pool before it is gone.
 */
#include "pdf/pooled_file_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <qpdf/QPDFSystemError.hh>
#include <stdexcept>

namespace mervane::pdf {
namespace {

constexpr std::size_t kWindow = 64 * 1024;

}  // namespace

bool PooledFileSource::Identity::operator==(const Identity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

// At least 1, because admit closes the front of the list when the pool is full, and an empty list
// has no front.
FilePool::FilePool(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

int FilePool::descriptor(PooledFileSource& file) {
  auto found = std::find(open_.begin(), open_.end(), &file);
  if (found != open_.end()) {
    // Moves the file to the back and keeps the order of the others: with A B C open, using A gives
    // B C A.
    std::rotate(found, found + 1, open_.end());
    return file.fd_.get();
  }
  platform::UniqueFd fd(::open(file.name_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw QPDFSystemError("open " + file.name_, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw QPDFSystemError("stat " + file.name_, errno);
  // Taken from the open descriptor, not from the path, so the file compared is the one that will
  // be read.
  const PooledFileSource::Identity now{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
  if (!(now == file.identity_)) {
    throw std::runtime_error(file.name_ + ": 読み込み中にファイルが変更されました");
  }
  admit(file, std::move(fd));
  return file.fd_.get();
}

void FilePool::admit(PooledFileSource& file, platform::UniqueFd fd) {
  // Both callers pass a file that is not in the list, so the one closed here is another file and
  // no pointer is listed twice.
  if (open_.size() >= capacity_) {
    // The least recently used file gives up its descriptor and its window, so that a set of
    // thousands of files holds only the pool's worth of either.
    PooledFileSource& closed = *open_.front();
    closed.fd_.reset();
    std::vector<char>().swap(closed.window_);
    open_.erase(open_.begin());
  }
  file.fd_ = std::move(fd);
  open_.push_back(&file);
}

void FilePool::forget(PooledFileSource& file) {
  // Changes nothing for a file the pool has already closed.
  std::erase(open_, &file);
}

std::expected<std::shared_ptr<PooledFileSource>, platform::FileError> PooledFileSource::open(
    const std::string& path, std::shared_ptr<FilePool> pool) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(platform::file_error(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(platform::file_error(errno));
  if (auto refused = platform::refusal_of_file_type(info.st_mode)) return std::unexpected(*refused);

  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<PooledFileSource> source(new PooledFileSource(path, std::move(pool)));
  source->identity_ = {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
  source->pool_->admit(*source, std::move(fd));
  return source;
}

PooledFileSource::~PooledFileSource() {
  pool_->forget(*this);
}

std::size_t PooledFileSource::fill(qpdf_offset_t offset, char* out, std::size_t length) {
  // Emptied before the early return and before anything can throw: old bytes under the new start
  // would be served for the wrong offsets.
  if (out == nullptr) {
    window_.clear();
    window_start_ = offset;
  }
  if (offset >= identity_.size) return 0;
  const int fd = pool_->descriptor(*this);
  if (out == nullptr) {
    window_.resize(kWindow);
    length = kWindow;
  }
  char* target = out != nullptr ? out : window_.data();
  std::size_t got = 0;
  while (got < length) {
    // pread may deliver less than asked before the end of the file, so the loop goes on until the
    // request is full or a call gives 0.
    const ssize_t done = ::pread(fd, target + got, length - got, offset + got);
    if (done < 0) {
      if (errno == EINTR) continue;
      if (out == nullptr) window_.clear();
      throw QPDFSystemError("read " + name_, errno);
    }
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  // Shrinking does not move the vector's storage, so `target` stays valid for the blanking below.
  if (out == nullptr) window_.resize(got);
  // The first range that ends past `offset`, and every later one that begins before the end.
  const auto end = static_cast<std::uint64_t>(offset) + got;
  auto range = std::upper_bound(
      blanked_.begin(), blanked_.end(), static_cast<std::uint64_t>(offset),
      [](std::uint64_t at, const auto& candidate) { return at < candidate.second; });
  for (; range != blanked_.end() && range->first < end; ++range) {
    // Only the overlap is overwritten: with 50 bytes read at 100 and a range of [90, 110), the
    // first 10 bytes of `target` become spaces.
    const auto from = std::max<std::uint64_t>(range->first, offset);
    const auto to = std::min<std::uint64_t>(range->second, end);
    std::memset(target + (from - offset), ' ', to - from);
  }
  return got;
}

void PooledFileSource::blank(BlankRanges ranges) {
  blanked_ = std::move(ranges);
  // The window may hold bytes read before these ranges were known, so it is dropped and read
  // again.
  std::vector<char>().swap(window_);
}

// Like a file's read: fewer bytes than asked for only at the end of the file.
size_t PooledFileSource::read(char* buffer, size_t length) {
  last_offset = offset_;
  std::size_t done = 0;
  while (done < length) {
    const qpdf_offset_t window_end = window_start_ + static_cast<qpdf_offset_t>(window_.size());
    if (offset_ >= window_start_ && offset_ < window_end) {
      const std::size_t part =
          std::min(length - done, static_cast<std::size_t>(window_end - offset_));
      std::memcpy(buffer + done, window_.data() + (offset_ - window_start_), part);
      done += part;
      offset_ += static_cast<qpdf_offset_t>(part);
    } else if (length - done >= kWindow) {
      // Large requests skip the window: for 200000 bytes with 1000 left in the window, 1000 are
      // copied and 199000 read directly. A short result means the end of the file, so one call is
      // enough.
      const std::size_t part = fill(offset_, buffer + done, length - done);
      done += part;
      offset_ += static_cast<qpdf_offset_t>(part);
      break;
    } else if (fill(offset_, nullptr, 0) == 0) {
      break;
    }
  }
  return done;
}

void PooledFileSource::seek(qpdf_offset_t offset, int whence) {
  qpdf_offset_t base = 0;
  if (whence == SEEK_CUR) base = offset_;
  if (whence == SEEK_END) base = identity_.size;
  // Only positions before the start are refused; one past the end is kept, and reading there gives
  // 0 bytes.
  if (base + offset < 0) throw QPDFSystemError("seek " + name_, EINVAL);
  offset_ = base + offset;
}

void PooledFileSource::unreadCh(char) {
  // The character is ignored, since the next read takes it from the file again.
  if (offset_ > 0) --offset_;
}

// Returns the offset of the first CR or LF and leaves the position after the whole run of them:
// for "ab\r\ncd" read from 0 it returns 2 and stops at 4. Without a line end, both are the end of
// the file.
qpdf_offset_t PooledFileSource::findAndSkipNextEOL() {
  char chunk[1024];
  while (true) {
    const qpdf_offset_t at = offset_;
    const std::size_t got = read(chunk, sizeof chunk);
    if (got == 0) return offset_;
    const char* end = chunk + got;
    const char* eol = std::find_if(static_cast<const char*>(chunk), end,
                                   [](char c) { return c == '\r' || c == '\n'; });
    if (eol == end) continue;
    const qpdf_offset_t found = at + (eol - chunk);
    offset_ = found;
    char c = 0;
    while (read(&c, 1) == 1) {
      if (c != '\r' && c != '\n') {
        unreadCh(c);
        break;
      }
    }
    return found;
  }
}

}  // namespace mervane::pdf
