/*
 * Converts in both directions with ICU's UTF-8 macros, one code point per step. Malformed input is
 * replaced while decoding, so encoding can do without checks.
 */
#include "sort/code_points.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace mervane::sort {

std::u32string to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // Moves i past what it read and sets c negative for a malformed sequence, so the loop always
    // advances.
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string to_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) {
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::int32_t n = 0;
    // Writes without checking, so c must be a real code point, at most U+10FFFF.
    U8_APPEND_UNSAFE(buffer, n, static_cast<UChar32>(c));
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
  }
  return out;
}

std::size_t utf8_length(char32_t c) {
  return static_cast<std::size_t>(U8_LENGTH(c));
}

}  // namespace mervane::sort
