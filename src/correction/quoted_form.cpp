/*
 * Puts text in double quotes for display, escaping quotes, backslashes and each code point that
 * prints rejects by its Unicode general category.
 */
#include "correction/quoted_form.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "sort/code_points.hpp"

namespace mervane::correction {
namespace {

bool prints(char32_t c) {
  // The plain space is itself a space separator, so it must pass before the category test, which
  // rejects others such as U+00A0.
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

std::string quoted_form(std::string_view text) {
  std::u32string out = U"\"";
  for (char32_t c : sort::to_code_points(text)) {
    switch (c) {
      case U'"': out += U"\\\""; break;
      case U'\\': out += U"\\\\"; break;
      case U'\t': out += U"\\t"; break;
      case U'\r': out += U"\\r"; break;
      case U'\n': out += U"\\n"; break;
      case U'\0': out += U"\\0"; break;
      default:
        if (prints(c)) {
          out.push_back(c);
        } else {
          for (char ch : fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c))) {
            out.push_back(static_cast<char32_t>(ch));
          }
        }
    }
  }
  out.push_back(U'"');
  return sort::to_utf8(out);
}

}  // namespace mervane::correction
