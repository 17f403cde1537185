// Texts in log lines (correction, proxy detection) are shown quoted, so that an empty text,
// trailing spaces and control characters read unambiguously.
#pragma once

#include <string>
#include <string_view>

namespace mervane::common {

// The text in double quotes. '"' and '\' get a backslash before them; tab, carriage return, line
// feed and NUL become \t, \r, \n and \0; every other character that does not print (controls,
// format characters, separators other than the space, unassigned and private-use code points)
// becomes \u{hex}, e.g. U+3000 is \u{3000}. Everything else is written as it is.
std::string quoted_form(std::string_view text);

}  // namespace mervane::common
