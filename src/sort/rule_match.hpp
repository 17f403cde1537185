// Which sort rule a drawing number belongs to: the first rule, in list order, whose every present
// field the number satisfies. Its position is the page's group when pages are sorted.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "config/records.hpp"

namespace mervane::sort {

struct RuleMatch {
  bool matched = false;
  // Position of the matching rule; the number of rules when none matched, so unmatched pages
  // come after every group.
  std::size_t index = 0;

  bool operator==(const RuleMatch&) const = default;
};

// Whether a character of a text fits a pattern character: "#" an ASCII digit, "@" an ASCII
// letter, "*" anything, any other character itself (ASCII letters without regard to case).
bool fits_pattern_char(char32_t text_char, char32_t pattern_char);

// `text` is the drawing number as the page holds it, any case, with or without separators.
RuleMatch match_rule(std::string_view text, std::span<const config::SortRule> rules);

}  // namespace mervane::sort
