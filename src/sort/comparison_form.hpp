// The form in which drawing numbers, prefixes and patterns are compared: separators removed and
// upper-cased, so 'p-1' and 'P1' are the same thing to every rule.
#pragma once

#include <string>
#include <string_view>

namespace mervane::sort {

// The full, locale-independent Unicode upper-case mapping, in which one character may become
// several ('ß' becomes "SS").
std::string upper_case(std::string_view text);

// upper_case(normalize_text(text)).
std::string comparison_form(std::string_view text);

}  // namespace mervane::sort
