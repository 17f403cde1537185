#include "sort/normalize_text.hpp"

#include "common/utf8.hpp"

namespace mervane::sort {

bool is_separator(char32_t c) {
  // Listed rather than asked of a Unicode library, so the set cannot drift with its version.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == U'-';
}

std::string normalize_text(std::string_view text) {
  std::u32string kept;
  for (char32_t c : common::to_code_points(text)) {
    if (!is_separator(c)) kept.push_back(c);
  }
  return common::to_utf8(kept);
}

}  // namespace mervane::sort
