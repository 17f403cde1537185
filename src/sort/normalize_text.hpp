// Drawing numbers are typed and recognised with arbitrary spacing and hyphens; every comparison
// of them starts from the text with those separators taken out.
#pragma once

#include <string>
#include <string_view>

namespace mervane::sort {

// The separators: the 25 characters with the Unicode White_Space property, and "-" (U+002D).
// Other dashes (U+2010, U+2212, U+FF0D, ...) are not separators.
bool is_separator(char32_t c);

// The text without its separators; every other character is kept, unchanged and in order.
std::string normalize_text(std::string_view text);

}  // namespace mervane::sort
