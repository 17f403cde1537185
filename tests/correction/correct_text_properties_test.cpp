// Properties over many random texts and rule lists (fixed seed, so a failure reproduces).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../sort/random_text.hpp"
#include "../sort/rule_builder.hpp"
#include "common/utf8.hpp"
#include "correction/correct_text.hpp"
#include "sort/comparison_form.hpp"
#include "sort/normalize_text.hpp"

namespace mervane::correction {
namespace {

using config::SortRule;
constexpr int rounds = 3000;

std::vector<SortRule> random_rules(std::mt19937& rng) {
  static const std::vector<std::string> patterns = {"@@-####", "#", "@ @ #", "*@#-D", "", "x##"};
  std::vector<SortRule> rules;
  for (int r = std::uniform_int_distribution<int>(0, 4)(rng); r > 0; --r) {
    testing::Rule rule(testing::random_text(rng, 3));
    if (rng() % 2) rule.sub(testing::random_text(rng, 2));
    if (rng() % 3)
      rule.pattern(rng() % 2 ? patterns[rng() % patterns.size()] : testing::random_text(rng, 8));
    rules.push_back(rule);
  }
  return rules;
}

TEST(CorrectTextProperties, WithoutRulesItIsTheComparisonForm) {
  std::mt19937 rng(1103);
  for (int i = 0; i < rounds; ++i) {
    const std::string text = testing::random_text(rng, 16);
    EXPECT_EQ(correct_text(text, {}), sort::comparison_form(text)) << text;
  }
}

// Correction changes characters and adds the pattern's separators, but never drops or adds any
// other character: without its separators the result is as long as the comparison form.
TEST(CorrectTextProperties, KeepsTheNumberOfCharacters) {
  std::mt19937 rng(42);
  for (int i = 0; i < rounds; ++i) {
    const std::string text = testing::random_text(rng, 16);
    const std::vector<SortRule> rules = random_rules(rng);
    const std::string result = correct_text(text, rules);
    EXPECT_EQ(common::to_code_points(sort::normalize_text(result)).size(),
              common::to_code_points(sort::comparison_form(text)).size())
        << text;
  }
}

// A text already laid out by an accepted rule's pattern comes back unchanged.
TEST(CorrectTextProperties, AConformingTextIsLeftAsItIs) {
  std::mt19937 rng(5);
  const std::vector<SortRule> rules = {testing::Rule("AB").pattern("@@-###-##")};
  for (int i = 0; i < rounds; ++i) {
    std::string text = "AB-";
    for (int d = 0; d < 5; ++d) {
      text += static_cast<char>('0' + rng() % 10);
      if (d == 2) text += '-';
    }
    EXPECT_EQ(correct_text(text, rules), text);
  }
}

}  // namespace
}  // namespace mervane::correction
