/*
 * Checks that parse_dictionary takes the first character of every line that is not blank, whatever
 * the line ends, and gives an error for empty or malformed text.
 */
#include "ocr/ocr_dictionary.hpp"

#include <gtest/gtest.h>

namespace mervane::ocr {
namespace {

TEST(ParseDictionary, LineEndsAndBlankLinesDoNotMatter) {
  // Five entries come from the lines; the last space stands in no text and is added by the parser.
  const Dictionary expected = {U'a', U'b', U' ', U'x', U'é', U' '};
  for (const char* text : {"a\nb\n \nx\né\n", "a\r\nb\r\n \r\nx\r\né\r\n", "a\nb\n\n \n\r\nxyz\né",
                           "a\r\r\nb\n \nx\n\n\né\n\n"}) {
    auto dictionary = parse_dictionary(text);
    ASSERT_TRUE(dictionary) << text;
    EXPECT_EQ(*dictionary, expected) << text;
  }
}

TEST(ParseDictionary, ReportsEmptyAndInvalidText) {
  EXPECT_EQ(parse_dictionary("").error(), "辞書が空です");
  EXPECT_EQ(parse_dictionary("\n\r\n\r\r\n").error(), "辞書が空です");
  EXPECT_EQ(parse_dictionary("a\n\xff\n").error(),
            "Dict read error: stream did not contain valid UTF-8");
  EXPECT_FALSE(parse_dictionary("\xed\xa0\x80\n"));  // a surrogate
}

}  // namespace
}  // namespace mervane::ocr
