/*
 * Finds the first rule that fits a drawing number. The text is brought to comparison form once,
 * and each rule's pattern, prefix and sub go through the same conversion before they are compared
 * by code point. The suffix filter is the exception and is compared as stored. A rule fits only
 * when its prefix and each optional field it has all agree.
 */
#include "sort/rule_match.hpp"

#include <string>

#include "common/utf8.hpp"
#include "sort/comparison_form.hpp"

namespace mervane::sort {
namespace {

bool is_ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

bool is_ascii_letter(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

char32_t ascii_upper(char32_t c) {
  return (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
}

bool same_ignoring_ascii_case(char32_t a, char32_t b) {
  return ascii_upper(a) == ascii_upper(b);
}

std::u32string comparison_points(std::string_view text) {
  return common::to_code_points(comparison_form(text));
}

// Separators leave the pattern too: "a-##" becomes "A##", which fits "A123" but not "A1", as that
// is shorter than the pattern.
bool pattern_fits(const std::u32string& t, const std::string& pattern) {
  const std::u32string q = comparison_points(pattern);
  if (t.size() < q.size()) return false;
  // Only the start of the number is constrained; characters of t after the pattern are free.
  for (std::size_t j = 0; j < q.size(); ++j) {
    if (!fits_pattern_char(t[j], q[j])) return false;
  }
  return true;
}

bool sub_follows(const std::u32string& t, std::size_t prefix_length, const std::string& sub) {
  const std::u32string s = comparison_points(sub);
  // The subtraction cannot wrap below zero, because rule_fits has already found the prefix at the
  // start of t.
  if (t.size() - prefix_length < s.size()) return false;
  for (std::size_t j = 0; j < s.size(); ++j) {
    if (!same_ignoring_ascii_case(t[prefix_length + j], s[j])) return false;
  }
  return true;
}

// The filter "01+" asks for a numbered ending: the last two characters read as a number of at
// least 1, the first of them possibly "+" ('01' to '99', '+1' to '+9').
bool has_numbered_ending(const std::u32string& t) {
  if (t.size() < 2) return false;
  const char32_t first = t[t.size() - 2];
  const char32_t last = t[t.size() - 1];
  if (!is_ascii_digit(last) || !(is_ascii_digit(first) || first == U'+')) return false;
  // "+" counts as zero tens, so "+5" gives 5, while "00" and "+0" give 0 and fail.
  const unsigned tens = first == U'+' ? 0 : static_cast<unsigned>(first - U'0');
  return tens * 10 + static_cast<unsigned>(last - U'0') >= 1;
}

bool suffix_fits(const std::u32string& t, const std::string& filter) {
  // Must come before the next test, which turns away every other filter ending in "+".
  if (filter == "01+") return has_numbered_ending(t);
  if (filter.ends_with('+')) return false;
  // The filter is used as stored, so lower case, "-" or white space in it never match.
  const std::u32string f = common::to_code_points(filter);
  // The size test keeps the start position from wrapping; an empty filter fits any text.
  return t.size() >= f.size() && t.compare(t.size() - f.size(), f.size(), f) == 0;
}

// The pattern is laid over the text from its first character, prefix included, while sub starts
// right after the prefix: prefix "A" with sub "B" fits "A-B12". A rule with an empty prefix and no
// optional fields fits everything, so rules after it are never reached.
bool rule_fits(const std::u32string& t, const config::SortRule& rule) {
  if (rule.pattern && !pattern_fits(t, *rule.pattern)) return false;
  const std::u32string p = comparison_points(rule.prefix);
  if (!t.starts_with(p)) return false;
  if (rule.sub && !sub_follows(t, p.size(), *rule.sub)) return false;
  if (rule.suffix_filter && !suffix_fits(t, *rule.suffix_filter)) return false;
  return true;
}

}  // namespace

bool fits_pattern_char(char32_t text_char, char32_t pattern_char) {
  switch (pattern_char) {
    case U'#':
      return is_ascii_digit(text_char);
    case U'@':
      return is_ascii_letter(text_char);
    case U'*':
      return true;
    default:
      return same_ignoring_ascii_case(text_char, pattern_char);
  }
}

RuleMatch match_rule(std::string_view text, std::span<const config::SortRule> rules) {
  const std::u32string t = comparison_points(text);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (rule_fits(t, rules[i])) return {.matched = true, .index = i};
  }
  return {.matched = false, .index = rules.size()};
}

}  // namespace mervane::sort
