// Properties over many random texts (fixed seed, so a failure reproduces).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/utf8.hpp"
#include "random_text.hpp"
#include "rule_builder.hpp"
#include "sort/comparison_form.hpp"
#include "sort/normalize_text.hpp"
#include "sort/page_sort_key.hpp"
#include "sort/rule_match.hpp"

namespace mervane::sort {
namespace {

using config::SortRule;
constexpr int rounds = 3000;

// Stable means that cleaning a second time changes nothing, so callers may pass text that is
// already normalized.
TEST(SortProperties, NormalizedTextHasNoSeparatorsAndIsStable) {
  std::mt19937 rng(1102);
  for (int i = 0; i < rounds; ++i) {
    const std::string text = testing::random_text(rng, 12);
    const std::string cleaned = normalize_text(text);
    for (char32_t c : common::to_code_points(cleaned)) EXPECT_FALSE(is_separator(c)) << text;
    EXPECT_EQ(normalize_text(cleaned), cleaned) << text;
    // Bytes of multi-byte characters lie outside a to z whether char is signed or not, so this
    // checks ASCII letters alone.
    for (char c : comparison_form(text)) EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
  }
}

// Any start of a text, cut between characters and taken as typed, is a prefix rule that fits it.
TEST(SortProperties, EveryStartOfATextIsAMatchingPrefix) {
  std::mt19937 rng(2024);
  for (int i = 0; i < rounds; ++i) {
    const std::u32string text = common::to_code_points(testing::random_text(rng, 12));
    // Both bounds are included, so the empty prefix and the whole text are drawn too. Cutting code
    // points instead of bytes keeps each character whole.
    const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
    const std::vector<SortRule> rules = {testing::Rule(common::to_utf8(text.substr(0, cut)))};
    EXPECT_TRUE(match_rule(common::to_utf8(text), rules).matched)
        << common::to_utf8(text) << " / " << cut;
  }
}

// A pattern that describes a text's own comparison form (with separators sprinkled in) fits it.
TEST(SortProperties, APatternDescribingTheTextMatches) {
  std::mt19937 rng(7);
  std::bernoulli_distribution add_separator(0.3);
  for (int i = 0; i < rounds; ++i) {
    const std::string text = testing::random_text(rng, 12);
    std::string pattern;
    // The pattern needs one position per character of the comparison form, not of the text: "ß"
    // takes two, as it becomes "SS".
    for (char32_t c : common::to_code_points(comparison_form(text))) {
      if (add_separator(rng)) pattern += "- ";
      if (c >= U'0' && c <= U'9') {
        pattern += '#';
      } else if (c >= U'A' && c <= U'Z') {
        // A letter becomes either the class '@' or its own lower-case literal, which must still
        // match because literals ignore ASCII case. For "A1" the pattern may be "@#" or "a- #".
        pattern += add_separator(rng) ? '@' : static_cast<char>(c + ('a' - 'A'));
      } else {
        // Full-width digits, Japanese and the like fit neither '#' nor '@', so they need the
        // wildcard.
        pattern += '*';
      }
    }
    const std::vector<SortRule> rules = {testing::Rule("").pattern(pattern)};
    EXPECT_TRUE(match_rule(text, rules).matched) << text << " / " << pattern;
  }
}

TEST(SortProperties, GroupIsAlwaysTheMatchIndex) {
  std::mt19937 rng(99);
  for (int i = 0; i < rounds; ++i) {
    std::vector<SortRule> rules;
    // Zero rules is a valid draw: the index is then 0 and nothing matches.
    for (int r = std::uniform_int_distribution<int>(0, 3)(rng); r > 0; --r) {
      // Very short prefixes and suffixes, either of which may be empty, give both hits and misses.
      rules.push_back(
          testing::Rule(testing::random_text(rng, 2)).suffix(testing::random_text(rng, 1)));
    }
    const std::string text = testing::random_text(rng, 10);
    const RuleMatch m = match_rule(text, rules);
    EXPECT_EQ(page_sort_key(text, rules).group, m.index);
    EXPECT_EQ(m.matched, m.index < rules.size());
  }
}

}  // namespace
}  // namespace mervane::sort
