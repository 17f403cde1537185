#include "sort/comparison_form.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "common/utf8.hpp"
#include "sort/normalize_text.hpp"

namespace mervane::sort {

std::string upper_case(std::string_view text) {
  // Re-encoding first makes malformed bytes U+FFFD the same way everywhere else does.
  const std::string clean = common::to_utf8(common::to_code_points(text));
  // The root locale: the user's locale (Turkish dotted I, ...) must not change how rules match.
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(clean);
  s.toUpper(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string comparison_form(std::string_view text) {
  return upper_case(normalize_text(text));
}

}  // namespace mervane::sort
