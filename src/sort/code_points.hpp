// Drawing numbers are compared character by character, where a character is one Unicode code
// point. These helpers move between the UTF-8 texts the records hold and code-point sequences.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mervane::sort {

// Bytes that are not well-formed UTF-8 each become U+FFFD, so every later step sees whole
// characters only.
std::u32string to_code_points(std::string_view text);

std::string to_utf8(std::u32string_view code_points);

// How many bytes the character takes in UTF-8 (1 to 4).
std::size_t utf8_length(char32_t c);

}  // namespace mervane::sort
