/*
 * Checks how a text and a rule list become a sort key. The group comes from the matching rule's
 * position and the number from the text's digits. Keys then compare by group first, number second.
 */
#include "sort/page_sort_key.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "rule_builder.hpp"

namespace mervane::sort {
namespace {

using config::SortRule;

// Separators go before digits are read, so "A-12-3" yields 123, while the B in "A12B3" leaves 3.
// The largest usable number is 4294967294.
TEST(PageSortKey, NumberIsTheLastAsciiDigitRun) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"P-0007", 7},
      {"ABC", no_number},
      {"", no_number},
      {"X-99999999999", no_number},
      {"4294967296", no_number},
      {"4294967295", no_number},
      {"4294967294", 4294967294},
      {"000000000000000000001", 1},
      {"A-12-3", 123},
      {"A12B3", 3},
      {"A-12 B", 12},
      {"A-12図", 12},
      {"A-12-３", 12},  // full-width digits are not part of a number
  };
  for (const auto& [text, number] : cases) {
    EXPECT_EQ(page_sort_key(text, {}).number, number) << text;
  }
}

TEST(PageSortKey, GroupIsTheMatchedRulePosition) {
  const std::vector<SortRule> rules = {testing::Rule("A"), testing::Rule("B")};
  EXPECT_EQ(page_sort_key("b-2", rules), (SortKey{.group = 1, .number = 2}));
  EXPECT_EQ(page_sort_key("A-3", rules), (SortKey{.group = 0, .number = 3}));
  // With no match the group is the rule count, which sorts such pages after the matched ones.
  EXPECT_EQ(page_sort_key("C-1", rules), (SortKey{.group = 2, .number = 1}));
  EXPECT_EQ(page_sort_key("C-1", {}), (SortKey{.group = 0, .number = 1}));
}

TEST(PageSortKey, OrdersByGroupThenNumber) {
  EXPECT_LT((SortKey{.group = 0, .number = 9}), (SortKey{.group = 1, .number = 1}));
  EXPECT_LT((SortKey{.group = 1, .number = 1}), (SortKey{.group = 1, .number = 2}));
}

}  // namespace
}  // namespace mervane::sort
