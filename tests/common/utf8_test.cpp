/*
 * Runs one table of sound and broken byte sequences through the UTF-8 helpers, so that mending,
 * validation and both conversions are held to the same reading of broken input. Two further tests
 * cover sequence lengths and encoding.
 */
#include "common/utf8.hpp"

#include <gtest/gtest.h>

namespace mervane::common {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::string mended;  // to_valid_utf8
  std::u16string utf16;
};

// Each maximal invalid part is one U+FFFD: a lead byte with the continuations it allows, or else a
// single byte.
const Case kCases[] = {
    {"ascii", "a.pdf", "a.pdf", u"a.pdf"},
    {"two three and four bytes", "\xC3\xBC\xE5\x9B\xB3\xF0\x9F\x98\x80", "ü図😀", u"ü図😀"},
    {"lone continuation", "a\x80z", "a\uFFFDz", u"a\uFFFDz"},
    {"latin-1 byte", "caf\xE9", "caf\uFFFD", u"caf\uFFFD"},
    {"cut-off three bytes count once", "\xE5\x9B", "\uFFFD", u"\uFFFD"},
    {"cut-off four bytes before ascii", "\xF0\x9F\x98z", "\uFFFDz", u"\uFFFDz"},
    {"overlong slash", "\xC0\xAF", "\uFFFD\uFFFD", u"\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", u"\uFFFD\uFFFD\uFFFD"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD",
     u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"empty", "", "", u""},
};

TEST(Utf8, InvalidPartsBecomeOneReplacementEach) {
  for (const auto& c : kCases) {
    EXPECT_EQ(to_valid_utf8(c.bytes), c.mended) << c.name;
    // Text counts as valid exactly when mending leaves it unchanged.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.mended) << c.name;
    EXPECT_EQ(to_utf16(c.bytes), c.utf16) << c.name;
    EXPECT_EQ(to_utf8(to_code_points(c.bytes)), c.mended) << c.name;
  }
}

TEST(Utf8, SequenceLengthOfTheFirstCharacter) {
  EXPECT_EQ(utf8_sequence_length("a"), 1u);
  EXPECT_EQ(utf8_sequence_length("\xF0\x9F\x98\x80!"), 4u);
  // A cut-off character gives 0, just like empty text, so a caller that steps by this length has
  // to handle 0 or it would not advance.
  EXPECT_EQ(utf8_sequence_length("\xE5\x9B"), 0u);
  EXPECT_EQ(utf8_sequence_length(""), 0u);
}

TEST(Utf8, EncodesEveryPlane) {
  std::string out;
  for (char32_t c : {U'A', U'\u00FC', U'\u56F3', U'\U0001F600', U'\U0010FFFF'}) {
    append_utf8(out, c);
    // Looks at the character just appended by stepping back its own length from the end; the
    // lengths run 1, 2, 3, 4, 4.
    EXPECT_EQ(utf8_length(c),
              utf8_sequence_length(std::string_view(out).substr(out.size() - utf8_length(c))));
  }
  EXPECT_EQ(out, "A\xC3\xBC\xE5\x9B\xB3\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
}

}  // namespace
}  // namespace mervane::common
