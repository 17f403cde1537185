/*
 * Checks two text helpers: trimming that knows Unicode white space, and the quoted, escaped form
 * shown in the detection report.
 */
#include "proxy/proxy_text.hpp"

#include <gtest/gtest.h>

namespace mervane::proxy {
namespace {

TEST(TrimUnicodeSpace, RemovesAllWhiteSpaceKindsAtBothEnds) {
  EXPECT_EQ(trim_unicode_space(" \t a b \n"), "a b");
  // Ideographic, no-break and em spaces take several bytes in UTF-8, so trimming has to work on
  // whole characters.
  EXPECT_EQ(trim_unicode_space("\u3000\u00a0proxy:8080\u2003"), "proxy:8080");
  EXPECT_EQ(trim_unicode_space(" \u3000 "), "");
  EXPECT_EQ(trim_unicode_space("é"), "é");
}

TEST(DebugForm, QuotesAndEscapesLikeTheReportShowsIt) {
  // The control characters are passed with an explicit length of 4, since the literal begins with
  // a NUL. The invalid byte 0xff is shown as U+FFFD.
  const struct {
    std::optional<std::string> text;
    std::string shown;
  } cases[] = {
      {std::nullopt, "None"},
      {"", "Some(\"\")"},
      {"p:8080", "Some(\"p:8080\")"},
      {"a\"b\\c", "Some(\"a\\\"b\\\\c\")"},
      {std::string("\0\t\n\r", 4), "Some(\"\\0\\t\\n\\r\")"},
      {"\x1b\u200b\u00a0", "Some(\"\\u{1b}\\u{200b}\\u{a0}\")"},
      {"プロキシ é", "Some(\"プロキシ é\")"},
      {"bad\xff", "Some(\"bad\uFFFD\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_form(c.text), c.shown);
}

}  // namespace
}  // namespace mervane::proxy
