// UTF-8 as every text that crosses to the page must be: shortest forms only, no encoded
// surrogates, nothing above U+10FFFF. File names, tool output and files on disk are bytes, so
// they are checked or mended here before they become text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mervane::common {

// The length of the well-formed UTF-8 sequence that starts `text`, or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view text);

bool is_valid_utf8(std::string_view text);

// `text` with each maximal invalid part (the bytes that begin a well-formed sequence but do not
// finish it, or else one byte) replaced by U+FFFD; valid text comes back unchanged.
std::string to_valid_utf8(std::string_view text);

}  // namespace mervane::common
