/*
 * Builds a quoted, escaped copy of a text, one code point at a time. The input is mended to valid
 * UTF-8 first, so the loop never meets the negative code point that U8_NEXT gives for broken
 * bytes. Characters without an escape of their own are copied or written as hex according to their
 * Unicode category.
 */
#include "common/quoted_form.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "common/utf8.hpp"

namespace mervane::common {
namespace {

bool prints(char32_t c) {
  // Tested first because the plain space shares its category with the other spaces, which are
  // refused below.
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string quoted_form(std::string_view raw) {
  const std::string text = to_valid_utf8(raw);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::string out = "\"";
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 code_point;
    // Moves `i` past the character, so `start` to `i` spans its bytes for the copy below.
    U8_NEXT(bytes, i, length, code_point);
    const auto c = static_cast<char32_t>(code_point);
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (prints(c)) {
          out.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        } else {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace mervane::common
