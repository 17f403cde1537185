/*
 * Checks, mends and converts UTF-8 through one walk, for_each_code_point, which hands each
 * character and its byte length to a callback. The callback's return value steers the walk: true
 * goes on, false stops it. The converters differ in what they append for a character, with U+FFFD
 * put in for an invalid part, while append_utf8 encodes single code points for the way back.
 */
#include "common/utf8.hpp"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace mervane::common {
namespace {

constexpr char32_t kReplacement = U'\uFFFD';

// Calls `each(code_point, length)` for every character of `text`; an invalid part comes as a
// negative code point. ICU's U8_NEXT steps over exactly one maximal invalid part at a time.
template <typename Each>
void for_each_code_point(std::string_view text, Each each) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (!each(c, static_cast<std::size_t>(i - start))) return;
  }
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) {
  std::size_t result = 0;
  // Returning false stops the walk after the first character. For empty text the callback never
  // runs and the result stays 0.
  for_each_code_point(text, [&](UChar32 c, std::size_t length) {
    result = c < 0 ? 0 : length;
    return false;
  });
  return result;
}

bool is_valid_utf8(std::string_view text) {
  bool valid = true;
  // The assignment is also the return value, so the walk ends at the first invalid part.
  for_each_code_point(text, [&](UChar32 c, std::size_t) { return valid = c >= 0; });
  return valid;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for_each_code_point(text, [&](UChar32 c, std::size_t length) {
    if (c < 0) {
      append_utf8(out, kReplacement);
    } else {
      out.append(text.substr(at, length));
    }
    // Counts source bytes in both cases. The size of `out` would not do, since one bad byte there
    // becomes three.
    at += length;
    return true;
  });
  return out;
}

std::u32string to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](UChar32 c, std::size_t) {
    out.push_back(c < 0 ? kReplacement : static_cast<char32_t>(c));
    return true;
  });
  return out;
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](UChar32 c, std::size_t) {
    if (c < 0) c = static_cast<UChar32>(kReplacement);
    // Above U+FFFF a character needs a surrogate pair: U+1F600 becomes 0xD83D, 0xDE00.
    if (U16_LENGTH(c) == 1) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
    return true;
  });
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::int32_t n = 0;
  // Writes without checking the value, hence the rule that it be a scalar value. U+20AC gives the
  // bytes e2 82 ac.
  U8_APPEND_UNSAFE(buffer, n, static_cast<UChar32>(code_point));
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

std::string to_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append_utf8(out, c);
  return out;
}

std::size_t utf8_length(char32_t code_point) {
  return static_cast<std::size_t>(U8_LENGTH(static_cast<UChar32>(code_point)));
}

}  // namespace mervane::common
