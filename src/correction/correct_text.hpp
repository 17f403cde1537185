// Repairs a drawing number as OCR read it, using the user's sort rules: the rule whose beginning
// (prefix followed by sub) is closest to the text's beginning lends its pattern, which forces each
// character into the kind the pattern wants there (O read where a digit belongs becomes 0, 8 read
// where a letter belongs becomes B) and puts the pattern's own separators back.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "config/records.hpp"

namespace mervane::correction {

// Never fails. Writes two information lines (target "app_lib::correction") unless the text has
// nothing but separators, in which case the result is empty.
std::string correct_text(std::string_view text, std::span<const config::SortRule> rules);

}  // namespace mervane::correction
