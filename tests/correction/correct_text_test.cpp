/*
 * Feeds rule lists and texts to correct_text and checks both the result and the log, whose second
 * line names the rule that was used. The cases follow its steps: separators are removed and the
 * text upper-cased, the head of the text is compared with each rule's prefix plus sub, and the
 * best rule's pattern is laid over the characters. A text with nothing left after cleaning returns
 * early and logs nothing.
 */
#include "correction/correct_text.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "../sort/rule_builder.hpp"
#include "log/log_capture.hpp"

namespace mervane::correction {
namespace {

using config::SortRule;
using testing::Rule;

constexpr std::string_view none = "None";

struct Case {
  const char* why;
  std::vector<SortRule> rules;
  std::string text;
  std::string expected;
  std::string_view best_rule;  // what the best_rule line shows
};

TEST(CorrectText, Cases) {
  const SortRule ab = Rule("AB").pattern("@@-####");
  // The log shows a rule's prefix and pattern but not its sub: the case with sub "C" still prints
  // "AB".
  const std::string ab_shown = R"(Some(("AB", Some("@@-####"))))";
  // In a pattern # forces a digit look-alike, @ a letter look-alike and * keeps the character.
  // Separators are inserted without using up a character, while any other literal replaces one. So
  // "ab-l2O4" becomes ABL2O4, and @@-#### turns it into AB-1204. A candidate at distance 1 passes
  // with 3 bytes but not with 2. The smallest ratio of distance to length wins, then the longer
  // candidate, then the earlier rule: 2 of 8 ties with 1 of 4, so the eight-byte candidate is
  // taken.
  const Case cases[] = {
      {"no rules: upper", {}, "ab-12 3", "AB123", none},
      {"no rules: full upper-casing", {}, "straße-1", "STRASSE1", none},
      {"look-alikes forced into the pattern", {ab}, "ab-l2O4", "AB-1204", ab_shown},
      {"characters beyond the pattern appended", {ab}, "AB12345", "AB-12345", ab_shown},
      {"pattern longer than text", {ab}, "AB1", "AB-1", ab_shown},
      {"separator before the walk runs out", {ab}, "AB", "AB-", ab_shown},
      {"distance 1 on 2 bytes is too far", {ab}, "A8-1234", "A81234", none},
      {"distance 1 on 3 bytes is close enough",
       {Rule("ABC").pattern("@@@####")},
       "A8C1234",
       "ABC1234",
       R"(Some(("ABC", Some("@@@####"))))"},
      {"literal replaces the character",
       {Rule("AB").pattern("@@###D##")},
       "AB123045",
       "AB123D45",
       R"(Some(("AB", Some("@@###D##"))))"},
      {"lower-case literal stays lower case",
       {Rule("AB").pattern("@@x#")},
       "AB12",
       "ABx2",
       R"(Some(("AB", Some("@@x#"))))"},
      {"every look-alike under #",
       {Rule("").sub("X").pattern("X" + std::string(34, '#'))},
       "XCDOQUIJL![]{}|RZEAHSGFTBPKMNVWXY09",
       "X"
       "00000"
       "111111111"
       "22"
       "3"
       "44"
       "5"
       "6"
       "77"
       "8"
       "9"
       "KMNVWXY"
       "09",
       R"(Some(("", Some("X##################################"))))"},
      {"every digit under @",
       {Rule("X").pattern("X@@@@@@@@@@*")},
       "X01234567899",
       "XOIZEASGTBP9",
       R"(Some(("X", Some("X@@@@@@@@@@*"))))"},
      {"pattern's separators replace the text's",
       {Rule("AB").pattern("@@ ## - ##")},
       "A B-1-2 3 4",
       "AB 12 - 34",
       R"(Some(("AB", Some("@@ ## - ##"))))"},
      {"equal distance: the longer candidate",
       {Rule("A").pattern("@####"), Rule("A1").pattern("@@###")},
       "A1-23",
       "AI23",
       R"(Some(("A1", Some("@@###"))))"},
      {"equal ratio: the longer candidate",
       {Rule("ABCX").pattern("@@@@"), Rule("ABCDEFXY").pattern("########")},
       "ABCDEFGH",
       "48003764",
       R"(Some(("ABCDEFXY", Some("########"))))"},
      {"equal ratio and length: the earlier rule",
       {Rule("ABCX").pattern("****#"), Rule("ABXD").pattern("****@")},
       "ABCDO",
       "ABCD0",
       R"(Some(("ABCX", Some("****#"))))"},
      {"smaller ratio beats a longer candidate",
       {Rule("ABCDEFXY").pattern("#"), Rule("ABC").pattern("@")},
       "ABCDEFGH",
       "ABCDEFGH",
       R"(Some(("ABC", Some("@"))))"},
      {"sub is part of the candidate",
       {Rule("AB").sub("C").pattern("@@@#")},
       "abcO",
       "ABC0",
       R"(Some(("AB", Some("@@@#"))))"},
      {"lower-case prefix compared as stored", {Rule("ab").pattern("@@#")}, "ABO", "ABO", none},
      {"lower-case sub compared as stored",
       {Rule("A").sub("b").pattern("@@#")},
       "ABO",
       "ABO",
       none},
      {"empty candidate passed over", {Rule("").pattern("#")}, "O", "O", none},
      {"accepted rule without a pattern", {Rule("AB")}, "ab-O1", "ABO1", R"(Some(("AB", None)))"},
      {"accepted rule with an empty pattern",
       {Rule("AB").pattern("")},
       "ab-O1",
       "ABO1",
       R"(Some(("AB", Some(""))))"},
      {"full-width head is empty", {Rule("A").pattern("@##")}, "Ａ12", "Ａ12", none},
      {"head never splits a character",
       {Rule("図X").pattern("*@#")},
       "図面O",
       "図面0",
       R"(Some(("図X", Some("*@#"))))"},
      {"non-ASCII candidate",
       {Rule("図").pattern("*-#")},
       "図O",
       "図-0",
       R"(Some(("図", Some("*-#"))))"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the records of earlier cases out of the count below.
    log::Capture capture;
    EXPECT_EQ(correct_text(c.text, c.rules), c.expected) << c.why;
    const auto records = capture.records();
    // Stops the test before records[1] is read if a line is missing.
    ASSERT_EQ(records.size(), 2u) << c.why;
    EXPECT_EQ(records[1],
              "[app_lib::correction][INFO] [OCR補正] best_rule=" + std::string(c.best_rule))
        << c.why;
  }
}

TEST(CorrectText, TextOfSeparatorsOnlyGivesEmptyWithoutLogLines) {
  const std::vector<SortRule> rules = {Rule("AB").pattern("@@-####")};
  // The ideographic space U+3000 and the tab count as separators, just like the hyphen and the
  // ASCII space.
  for (const std::string text : {"", "  ", "--", "\u3000-\t"}) {
    log::Capture capture;
    EXPECT_EQ(correct_text(text, rules), "") << text;
    EXPECT_TRUE(capture.records().empty()) << text;
  }
}

// Cleaning drops the hyphen and the tab but keeps the quotes. All three forms are logged with
// escapes, so the tab in raw appears as \t and the line stays in one piece. No rules are needed,
// because this line is written before any rule matters.
TEST(CorrectText, FirstLogLineQuotesTheThreeForms) {
  log::Capture capture;
  correct_text("ab-\"1\"\t2", {});
  ASSERT_FALSE(capture.records().empty());
  EXPECT_EQ(
      capture.records()[0],
      R"([app_lib::correction][INFO] [OCR補正] raw="ab-\"1\"\t2", cleaned="ab\"1\"2", upper="AB\"1\"2")");
}

}  // namespace
}  // namespace mervane::correction
