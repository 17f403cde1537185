/*
 * Checks the quoted, escaped form of a text against a table of inputs.
 */
#include "common/quoted_form.hpp"

#include <gtest/gtest.h>

namespace mervane::common {
namespace {

TEST(QuotedForm, EscapesQuotesBackslashesAndCharactersThatDoNotPrint) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"AB-12", R"("AB-12")"},
      {"a \"b\" \\c", R"("a \"b\" \\c")"},
      {"\t\r\n", R"("\t\r\n")"},
      {std::string("\0x", 2), R"("\0x")"},
      {"\x01\x1F\x7F", R"("\u{1}\u{1f}\u{7f}")"},
      {"A\u3000B\u00A0C\u2028", R"("A\u{3000}B\u{a0}C\u{2028}")"},
      {"\u200B\uFEFF", R"("\u{200b}\u{feff}")"},
      {"図面 Ａ１ ß '", "\"図面 Ａ１ ß '\""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(quoted_form(text), expected);
}

}  // namespace
}  // namespace mervane::common
