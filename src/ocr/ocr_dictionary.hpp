// The recogniser's character dictionary: one character per line of the dictionary file, class k of
// the recogniser standing for entry k - 1, and one space appended after the file's entries.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace mervane::ocr {

using Dictionary = std::vector<char32_t>;

// Builds the dictionary from the file's text: blank lines are skipped, line ends (LF, CRLF, stray
// trailing CRs) removed, and each remaining line gives its first character, a leading space
// included. Errors: "Dict read error: ..." for text that is not UTF-8, "辞書が空です" when no
// line gives a character.
std::expected<Dictionary, std::string> parse_dictionary(std::string_view text);

}  // namespace mervane::ocr
