// The recovery step for files whose chain of earlier cross-reference sections is broken: every
// "/Prev" entry is blanked so that the reader loads the file from its last section alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace mervane::pdf {

// Byte ranges [first, second) to blank, ascending, adjacent ones joined.
using BlankRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Finds what is blanked in bytes that arrive in pieces, so that a file of any size is looked at
// one window at a time. Every "/Prev" together with the white space and digits that follow it is
// blanked; the five bytes ending at the very last byte are not examined, nor is anything in fewer
// than 6 bytes.
class PrevEntryScanner {
 public:
  void feed(std::span<const std::uint8_t> bytes);
  // The ranges, once every byte was fed.
  BlankRanges finish();
  // How many separate ranges were found so far.
  std::size_t ranges() const { return ranges_.size(); }

 private:
  BlankRanges ranges_;
  std::uint64_t at_ = 0;          // the offset of the next byte
  std::uint64_t last_five_ = 0;   // the last five bytes, the latest in the lowest byte
  bool match_ends_here_ = false;  // the last five bytes are "/Prev"
  bool in_run_ = false;           // the bytes after a "/Prev" are still being blanked
};

// Blanks, in `bytes`, every "/Prev" together with the white space and digits that follow it.
// Returns whether at least one "/Prev" was found. The five bytes ending at the very last byte are
// not examined, nor is anything in fewer than 6 bytes.
bool blank_prev_entries(std::vector<std::uint8_t>& bytes);

// The ranges of the file at `path` that blank_prev_entries would blank, read in windows; the
// system's text when the file cannot be read. A file with more than `max_ranges` separate ranges
// is no drawing set whose chain the recovery could mend: it gets none.
std::expected<BlankRanges, std::string> find_prev_entries(const std::string& path,
                                                          std::size_t max_ranges);

}  // namespace mervane::pdf
