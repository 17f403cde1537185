/*
 * Builds a page's sort key from two independent readings of the same text: the rule match gives
 * the group, and a backward scan of the comparison form gives the number.
 */
#include "sort/page_sort_key.hpp"

#include <string>

#include "sort/comparison_form.hpp"
#include "sort/rule_match.hpp"

namespace mervane::sort {
namespace {

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Separators are gone from the comparison form, so 'A-12-3' has the single run "123".
std::uint32_t last_number(const std::string& u) {
  // Text after the digits is skipped: "A12B" gives 12.
  std::size_t end = u.size();
  while (end > 0 && !is_ascii_digit(u[end - 1])) --end;
  if (end == 0) return no_number;
  std::size_t begin = end;
  while (begin > 0 && is_ascii_digit(u[begin - 1])) --begin;
  std::uint64_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(u[i] - '0');
    // Checked after every digit, so the 64-bit value cannot overflow however long the run is;
    // 4294967296 already gives no_number.
    if (value > no_number) return no_number;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

SortKey page_sort_key(std::string_view text, std::span<const config::SortRule> rules) {
  return {.group = match_rule(text, rules).index, .number = last_number(comparison_form(text))};
}

}  // namespace mervane::sort
