/*
 * Pins down the Base64 decoder and encoder: which texts are accepted, the wording of the errors,
 * the optional set of characters to skip, and the way back from bytes to text. Decoding is strict,
 * so one byte sequence has a single accepted spelling unless skipping is asked for.
 */
#include "common/base64.hpp"

#include <gtest/gtest.h>

namespace mervane::common {
namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(Base64, DecodesCanonicalText) {
  // "+/+/" uses the last two symbols, 62 and 63; their 24 bits regroup into the bytes FB FF BF.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"TQ==", "M"}, {"TWE=", "Ma"}, {"TWFu", "Man"}, {"+/+/", "\xfb\xff\xbf"}};
  for (const auto& [text, bytes] : cases) {
    auto decoded = decode_base64(text);
    ASSERT_TRUE(decoded) << text << ": " << decoded.error();
    EXPECT_EQ(as_text(*decoded), bytes) << text;
  }
}

// In "TR==" the R is 17, or 010001: two bits complete the byte M and the remaining 0001 should be
// zero, as in "TQ==".
TEST(Base64, RejectsEverythingButTheCanonicalForm) {
  const char* cases[] = {
      "data:image/png;base64,TWFu",  // data-URL prefix
      "TWFu\nTWFu",                  // line break
      "TWFu TWFu",                   // space
      "TWE",                         // padding missing
      "TQ",                          // padding missing
      "TR==",                        // non-zero trailing bits
      "TWF=",                        // non-zero trailing bits
      "T===",                        // too much padding
      "TQ==TWFu",                    // padding inside
      "TW-u",                        // URL-safe alphabet
      "TW_u",
  };
  for (const char* text : cases) {
    auto decoded = decode_base64(text);
    EXPECT_FALSE(decoded) << text;
    // The error may be read only on failure, and the expectation above does not stop the test.
    if (!decoded) {
      EXPECT_FALSE(decoded.error().empty());
    }
  }
}

TEST(Base64, ErrorNamesTheOffendingByte) {
  // Bytes are given in decimal and offsets count from 0: the line break is 10 at offset 4, and R
  // is 82 at offset 1.
  EXPECT_EQ(decode_base64("TWFu\nTWFu").error(), "Invalid byte 10, offset 4.");
  EXPECT_EQ(decode_base64("TWE").error(), "Invalid input length");
  EXPECT_EQ(decode_base64("TR==").error(), "Invalid last symbol 82, offset 1.");
}

TEST(Base64, SkipsOnlyTheCharactersNamed) {
  // Key files wrap their text: spaces and line breaks anywhere, also inside the padding.
  const std::pair<const char*, const char*> accepted[] = {
      {" TWFu\r\n", "Man"}, {"TW\tE=\n", "Ma"}, {"TQ= =\n", "M"}, {"\n \n", ""}};
  // Skipping comes before the padding is judged, so "TQ= =\n" reads as "TQ==", and text made of
  // skipped characters alone decodes to nothing.
  for (const auto& [text, bytes] : accepted) {
    auto decoded = decode_base64(text, " \t\r\n");
    ASSERT_TRUE(decoded) << text << ": " << decoded.error();
    EXPECT_EQ(as_text(*decoded), bytes) << text;
  }
  // Whatever is not skipped is held to the canonical form.
  const std::string refused[] = {"TWFu\v",     "TW E", "TR==\n",
                                 "TQ==\nTWFu", "T===", std::string("TWFu\0", 5)};
  // A vertical tab and a zero byte are not in the skip set, and "TW E" still lacks its padding
  // once the space is gone.
  for (const auto& text : refused) EXPECT_FALSE(decode_base64(text, " \t\r\n")) << text;
}

}  // namespace
}  // namespace mervane::common

namespace mervane::common {
namespace {

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
  // The lengths 0 to 6 cover the three padding cases; the last row adds a zero byte and the symbol
  // "/".
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& [plain, text] : cases) {
    const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(encode_base64(bytes), text);
    EXPECT_EQ(decode_base64(text), bytes);
  }
}

}  // namespace
}  // namespace mervane::common
