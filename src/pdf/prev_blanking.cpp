/*
 * Finds "/Prev" entries with a scanner that takes one byte at a time and keeps its state between
 * calls, so an entry split across two windows is still found. One function overwrites the ranges
 * in memory, the other only reports them for a file. Blanking with spaces keeps the length, so the
 * offsets of all other bytes stay valid.
 */
#include "pdf/prev_blanking.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace mervane::pdf {
namespace {

// PDF white space without NUL and without vertical tab, plus the digits of an offset.
bool is_offset_byte(std::uint8_t byte) {
  switch (byte) {
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x20:
      return true;
    default:
      return byte >= '0' && byte <= '9';
  }
}

// Packed in the order feed shifts bytes in, first character highest, so one comparison tests all
// five.
constexpr std::uint64_t kPrev = (std::uint64_t('/') << 32) | (std::uint64_t('P') << 24) |
                                (std::uint64_t('r') << 16) | (std::uint64_t('e') << 8) |
                                std::uint64_t('v');
constexpr std::uint64_t kFiveBytes = (std::uint64_t(1) << 40) - 1;

}  // namespace

// For "/Prev 12>>" starting at offset 10, the range opens as [10, 15) when the space arrives,
// grows to [10, 18) over the space and digits, and ends at ">".
void PrevEntryScanner::feed(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    // A "/Prev" counts once a byte follows it; its run of offset bytes starts with that byte.
    if (match_ends_here_) {
      const std::uint64_t first = at_ - 5;
      // An entry that starts where the last range ended extends that range, so the list stays
      // ascending without overlaps.
      if (!ranges_.empty() && ranges_.back().second >= first) {
        ranges_.back().second = at_;
      } else {
        ranges_.emplace_back(first, at_);
      }
      in_run_ = true;
      match_ends_here_ = false;
    }
    if (in_run_) {
      if (is_offset_byte(byte)) {
        ranges_.back().second = at_ + 1;
      } else {
        in_run_ = false;
      }
    }
    last_five_ = ((last_five_ << 8) | byte) & kFiveBytes;
    match_ends_here_ = at_ >= 4 && last_five_ == kPrev;
    ++at_;
  }
}

// Moves the ranges out but keeps the offset and the last five bytes, so other input needs a new
// scanner.
BlankRanges PrevEntryScanner::finish() {
  match_ends_here_ = false;
  in_run_ = false;
  return std::move(ranges_);
}

bool blank_prev_entries(std::vector<std::uint8_t>& bytes) {
  PrevEntryScanner scanner;
  scanner.feed(bytes);
  const BlankRanges ranges = scanner.finish();
  for (const auto& [first, end] : ranges) std::memset(bytes.data() + first, ' ', end - first);
  return !ranges.empty();
}

std::expected<BlankRanges, std::string> find_prev_entries(const std::string& path,
                                                          std::size_t max_ranges) {
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(platform::os_error_text(errno));
  PrevEntryScanner scanner;
  std::vector<std::uint8_t> window(1 << 20);
  for (;;) {
    const ssize_t got = ::read(fd.get(), window.data(), window.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(platform::os_error_text(errno));
    }
    scanner.feed(std::span(window.data(), static_cast<std::size_t>(got)));
    // Checked after each window, so a file with too many ranges is not read to its end. The empty
    // result is a success, the same as for a file without entries.
    if (scanner.ranges() > max_ranges) return BlankRanges();
  }
  return scanner.finish();
}

}  // namespace mervane::pdf
