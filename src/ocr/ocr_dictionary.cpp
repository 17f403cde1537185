/*
 * Decodes the whole text to code points before splitting it into lines, so an entry is never a
 * partial byte sequence.
 */
#include "ocr/ocr_dictionary.hpp"

#include "common/utf8.hpp"

namespace mervane::ocr {

std::expected<Dictionary, std::string> parse_dictionary(std::string_view text) {
  if (!common::is_valid_utf8(text))
    return std::unexpected(std::string("Dict read error: stream did not contain valid UTF-8"));
  const std::u32string code_points = common::to_code_points(text);

  Dictionary dictionary;
  std::size_t start = 0;
  while (start < code_points.size()) {
    std::size_t end = start;
    while (end < code_points.size() && code_points[end] != U'\n') ++end;
    std::size_t stop = end;  // the line without its line feed
    while (stop > start && (code_points[stop - 1] == U'\r' || code_points[stop - 1] == U'\n')) {
      --stop;
    }
    // "A\r\n" has end 2 and stop 1 and gives A; "\r\n" has stop 0 and adds no entry.
    if (stop > start) dictionary.push_back(code_points[start]);
    start = end + 1;
  }
  if (dictionary.empty()) return std::unexpected(std::string("辞書が空です"));
  // Added after the empty check, which the space would otherwise always satisfy.
  dictionary.push_back(U' ');
  return dictionary;
}

}  // namespace mervane::ocr
