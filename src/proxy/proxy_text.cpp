/*
 * Trims text by decoding it one code point at a time from each end, so that multi-byte spaces such
 * as U+3000 go too, and formats optional text for the report. The trimmed result is a view into
 * the caller's text and must not outlive it.
 */
#include "proxy/proxy_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "common/quoted_form.hpp"

namespace mervane::proxy {
namespace {

// ICU's macros give a negative value for malformed UTF-8; such bytes count as text and stop the
// trimming.
bool is_white_space(UChar32 c) {
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (!is_white_space(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    // Bounded by begin, so the backward step cannot enter what was already trimmed.
    U8_PREV(s, begin, previous, c);
    if (!is_white_space(c)) break;
    end = previous;
  }
  return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

std::string debug_form(const std::optional<std::string>& text) {
  return text ? "Some(" + common::quoted_form(*text) + ")" : "None";
}

}  // namespace mervane::proxy
