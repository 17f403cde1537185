// UTF-8 as every text that crosses to the page must be: shortest forms only, no encoded
// surrogates, nothing above U+10FFFF. File names, tool output and files on disk are bytes, so
// they are checked or mended here before they become text. The one home of UTF-8 work; ICU does
// the decoding and encoding.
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

// The code points of `text`; each maximal invalid part becomes U+FFFD, so every later step sees
// whole characters only.
std::u32string to_code_points(std::string_view text);

// UTF-16 of `text` (for formats that store it); invalid parts become U+FFFD as above.
std::u16string to_utf16(std::string_view text);

// Appends the UTF-8 form of `code_point`, which must be a Unicode scalar value (not a surrogate,
// at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

std::string to_utf8(std::u32string_view code_points);

// How many bytes the character takes in UTF-8 (1 to 4).
std::size_t utf8_length(char32_t code_point);

}  // namespace mervane::common
