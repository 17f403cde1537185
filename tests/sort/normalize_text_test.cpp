/*
 * Checks the clean-up that texts go through before they are compared. normalize_text removes white
 * space and the hyphen-minus and leaves other characters as they are; comparison_form drops the
 * same separators and also upper-cases. Tables pair each input with a literal result, and a
 * failure prints the case.
 */
#include "sort/normalize_text.hpp"

#include <gtest/gtest.h>

#include "sort/comparison_form.hpp"

namespace mervane::sort {
namespace {

TEST(NormalizeText, RemovesExactlyTheWhiteSpaceSetAndHyphenMinus) {
  const std::string all_separators =
      "\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
      "\u2009\u200A\u2028\u2029\u202F\u205F\u3000-";
  EXPECT_EQ(normalize_text("A" + all_separators + "1"), "A1");
}

struct KeptCase {
  const char* name;
  std::string text;
};

TEST(NormalizeText, KeepsEveryOtherCharacterUnchanged) {
  // The NUL is appended on its own, since a plain literal would end at it.
  const KeptCase cases[] = {
      {"other dashes", "\u2010\u2011\u2212\uFF0D\u2013"},
      {"zero-width and Mongolian vowel separator (not White_Space)", "\u200B\u180E\uFEFF"},
      {"controls outside the set", std::string("\x01\x1F\x7F", 3) + std::string(1, '\0')},
      {"case of letters", "abCDßé"},
      {"Japanese and full width", "図面Ａ１２"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_text(c.text), c.text) << c.name;
    // A leading space and a trailing hyphen must vanish without touching the text between them.
    EXPECT_EQ(normalize_text(" " + c.text + "-"), c.text) << c.name;
  }
}

TEST(NormalizeText, MalformedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(normalize_text("A\xFF-1"), "A\uFFFD1");
}

// Upper-casing can lengthen a text: "straße" has six letters, "STRASSE" seven.
TEST(ComparisonForm, UpperCasesFullyAndWithoutLocale) {
  const std::pair<std::string, std::string> cases[] = {
      {"p-1 a", "P1A"},
      {"straße", "STRASSE"},
      {"ﬁx", "FIX"},
      {"éà ω", "ÉÀΩ"},
      {"i", "I"},         // never the Turkish dotted capital
      {"ａ-１", "Ａ１"},  // full width stays full width
      {"図面-12", "図面12"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(comparison_form(text), expected) << text;
  }
}

}  // namespace
}  // namespace mervane::sort
