/*
 * Checks which rule of a list a text falls under. A single table drives match_rule: each row gives
 * a rule list, a text and the expected result, and small helpers build rules that exercise one
 * condition at a time. The first fitting rule wins; when none fits, the index equals the number of
 * rules.
 */
#include "sort/rule_match.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "rule_builder.hpp"

namespace mervane::sort {
namespace {

using config::SortRule;

// One table row; `why` and the text are printed on failure, since the loop reports a single source
// line for all rows.
struct Case {
  const char* why;
  std::vector<SortRule> rules;
  std::string text;
  RuleMatch expected;
};

using testing::Rule;

SortRule prefix(std::string p) {
  return Rule(std::move(p));
}
// The empty prefix fits any text, so the pattern alone decides the result.
SortRule pattern(std::string q) {
  return Rule("").pattern(std::move(q));
}
// As with pattern(), the empty prefix leaves the decision to the suffix filter.
SortRule suffix(std::string f) {
  return Rule("").suffix(std::move(f));
}

constexpr RuleMatch yes{.matched = true, .index = 0};
// Index 1 is the rule count of a one-rule list, so this constant suits just those rows; longer
// lists spell out their own index.
constexpr RuleMatch no1{.matched = false, .index = 1};

TEST(MatchRule, Cases) {
  // The text is compared without separators and in upper case, but a suffix filter is taken as
  // typed. So "A-10 0 " becomes "A100" and ends in "00", while the filters "r" and "-1" can't fit
  // "A1R" or "A1". The filter "01+" is special: it accepts two final digits other than "00", or a
  // plus followed by a non-zero digit. A pattern is tested from the first character, so "#"
  // rejects "A1" even though the prefix "A" would fit.
  const Case cases[] = {
      {"empty list", {}, "A-1", {.matched = false, .index = 0}},
      {"empty list, empty text", {}, "", {.matched = false, .index = 0}},
      {"empty prefix matches all", {prefix("")}, "anything 1", yes},
      {"empty prefix matches empty text", {prefix("")}, "", yes},
      {"prefix in comparison form", {prefix("p-1")}, "P1-002", yes},
      {"prefix in comparison form, spaces", {prefix("p-1")}, "p 1002", yes},
      {"prefix not at the start", {prefix("P1")}, "AP1", no1},
      {"text shorter than prefix", {prefix("ABC")}, "AB", no1},
      {"prefix ß equals SS", {prefix("ß")}, "ss-1", yes},

      {"pattern, trailing chars free", {pattern("@@-###")}, "ab-123x", yes},
      {"pattern, text too short", {pattern("@@-###")}, "AB12", no1},
      {"pattern, @ rejects a digit", {pattern("@@-###")}, "A1123", no1},
      {"pattern separators take no position", {pattern("AB ###")}, "ab-123", yes},
      {"pattern literal ignores ASCII case", {pattern("ab#")}, "AB1", yes},
      {"pattern *", {pattern("*#")}, "図1", yes},
      {"full-width digit never fits #", {pattern("#")}, "１", no1},
      {"full-width letter never fits @", {pattern("@")}, "Ａ", no1},
      {"non-ASCII letter never fits @", {pattern("@")}, "é", no1},
      {"pattern checked before prefix", {Rule("A").pattern("#")}, "A1", no1},

      {"sub follows prefix", {Rule("A").sub("b")}, "a-b1", yes},
      {"sub not directly after prefix", {Rule("A").sub("B")}, "AXB", no1},
      {"text ends before sub", {Rule("A").sub("BC")}, "AB", no1},
      {"empty sub passes", {Rule("A").sub("")}, "A", yes},

      {"01+ two digits", {suffix("01+")}, "E-01", yes},
      {"01+ plus and digit", {suffix("01+")}, "E+5", yes},
      {"01+ double zero", {suffix("01+")}, "E-00", no1},
      {"01+ lone digit after letter", {suffix("01+")}, "E5", no1},
      {"01+ plus zero", {suffix("01+")}, "E+0", no1},
      {"01+ one character", {suffix("01+")}, "5", no1},
      {"01+ 99", {suffix("01+")}, "A99", yes},
      {"01+ full-width digits", {suffix("01+")}, "E０１", no1},
      {"other filter ending in +", {suffix("05+")}, "A-05+", no1},
      {"lone + filter", {suffix("+")}, "A+", no1},
      {"00 at the end", {suffix("00")}, "A-100", yes},
      {"00 across separators", {suffix("00")}, "A-10 0 ", yes},
      {"00 not at the end", {suffix("00")}, "A-1000-1", no1},
      {"empty filter passes", {suffix("")}, "A", yes},
      {"lower-case filter never matches", {suffix("r")}, "a-1r", no1},
      {"upper-case filter matches", {suffix("R")}, "a-1r", yes},
      {"filter with -", {suffix("-1")}, "A-1", no1},
      {"filter with white space", {suffix(" 1")}, "A 1", no1},
      {"filter longer than text", {suffix("AB1")}, "B1", no1},

      {"earlier of two fitting rules", {prefix("A"), prefix("AB")}, "AB-1", yes},
      {"later rule when the earlier fails",
       {prefix("X"), prefix("AB")},
       "AB-1",
       {.matched = true, .index = 1}},
      {"unmatched index is the rule count",
       {prefix("X"), prefix("Y"), prefix("Z")},
       "AB-1",
       {.matched = false, .index = 3}},
      {"Japanese ending fails ASCII suffix tests",
       {Rule("A").suffix("01+"), prefix("A")},
       "A-12図",
       {.matched = true, .index = 1}},
      {"Japanese ending matches as stored", {suffix("図")}, "A-12図", yes},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_rule(c.text, c.rules), c.expected) << c.why << " [" << c.text << "]";
  }
}

}  // namespace
}  // namespace mervane::sort
