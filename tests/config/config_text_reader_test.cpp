/*
 * Tests reading the configuration from JSON text. Cases shared with the value reader run first,
 * then cases that exist only for text, such as syntax errors, repeated keys and positions. A
 * successful read is compared with the defaults plus the case's change; a failed one by its
 * message and the place where reading stopped. The closing tests write configurations out and read
 * them back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "config/config_json.hpp"
#include "reader_cases.hpp"

namespace mervane::config {
namespace {

using testing::ReaderCase;
using testing::with_required;

// Text errors are the reader's message followed by the place where reading stopped.
void expect_outcome(const ReaderCase& c) {
  auto read = parse_config_json(c.json);
  if (c.error.empty()) {
    ASSERT_TRUE(read.has_value()) << read.error();
    AppConfig expected = default_config();
    if (c.change) c.change(expected);
    EXPECT_EQ(*read, expected);
    return;
  }
  ASSERT_FALSE(read.has_value());
  const std::string& error = read.error();
  // Makes sure the error is long enough before its front part is compared, so that a short message
  // is printed in full.
  ASSERT_GE(error.size(), c.error.size()) << error;
  EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  // The whole remainder has to match, so extra words between the message and the place fail the
  // case.
  EXPECT_TRUE(
      std::regex_match(error.substr(c.error.size()), std::regex(" at line [0-9]+ column [0-9]+")))
      << error;
}

class SharedTextCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(SharedTextCases, ReadFromText) {
  expect_outcome(GetParam());
}

INSTANTIATE_TEST_SUITE_P(TextReader, SharedTextCases,
                         ::testing::ValuesIn(testing::shared_reader_cases()),
                         [](const auto& info) { return info.param.name; });

// Depth 3 gives "[[[]]]".
std::string nested_arrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

// What only text can get wrong: syntax, repeated keys, positions, numbers beyond the float range.
std::vector<ReaderCase> text_cases() {
  // One element more than the array form takes. The tenth, `false`, ends at column 61, so reading
  // stops at the comma in column 62.
  const std::string eleven = R"([[], [0, 0, 1, 1], "t", true, 1, true, "grid", 1, true, false, 0])";
  return {
      {"EmptyText", "", "EOF while parsing a value at line 1 column 0"},
      {"WhiteSpaceOnly", " \t\r\n  ", "EOF while parsing a value at line 2 column 2"},
      {"WhiteSpaceAround", "\n\t " + with_required() + " \r\n", ""},
      {"ByteOrderMark", "\xEF\xBB\xBF" + with_required(), "expected value at line 1 column 1"},
      {"TrailingCharacters", "[[], [1, 1, 1, 1]]x", "trailing characters at line 1 column 19"},
      {"TrailingValue", with_required() + " {}", "trailing characters at line 1 column 80"},
      {"Truncated", R"({"sort_rules": [], "ocr_region": {"x": 0.75)",
       "EOF while parsing an object at line 1 column 43"},
      {"TruncatedString", R"({"sort_rules": [], "ocr)",
       "EOF while parsing a string at line 1 column 23"},
      {"MissingOcrRegionPosition", "{\n  \"sort_rules\": []\n}",
       "missing field `ocr_region` at line 3 column 1"},
      {"DuplicateField", with_required(R"("check_updates": true, "check_updates": false)"),
       "duplicate field `check_updates` at line 1 column 118"},
      {"DuplicateNestedField",
       R"({"sort_rules": [], "ocr_region": {"x": 1, "y": 1, "x": 2, "w": 1, "h": 1}})",
       "duplicate field `x` at line 1 column 54"},
      {"DuplicateUnknownKeyIsSkipped", with_required(R"("z": 1, "z": 2)"), ""},
      {"ElevenElements", eleven, "trailing characters at line 1 column 62"},
      {"TrailingCommaInArrayForm", "[[], [0.75, 0.85, 0.25, 0.15],]",
       "trailing comma at line 1 column 31"},
      {"TrailingCommaInObject", "{\"sort_rules\": [],}", "trailing comma at line 1 column 19"},
      {"MalformedUnderUnknownKey", with_required(R"("future": {"a": [1, 2}})"),
       "expected `,` or `]` at line 1 column 101"},
      {"BadLiteralUnderUnknownKey", with_required(R"("future": nul)"), "expected ident"},
      {"SingleQuotes", "{'sort_rules': []}", "key must be a string at line 1 column 2"},
      {"MissingColon", R"({"sort_rules" [])", "expected `:` at line 1 column 15"},
      {"LeadingZero", with_required(R"("side_panel_width": 0256)"), "invalid number"},
      {"BareMinus", with_required(R"("default_zoom_level": -)"), "invalid number"},
      {"PointWithoutDigits", with_required(R"("default_zoom_level": 1.)"), "invalid number"},
      {"ZoomOutOfRange", with_required(R"("default_zoom_level": 1e400)"),
       "number out of range at line 1 column 106"},
      {"OutOfRangeUnderUnknownKey", with_required(R"("z": -1.5e999)"), "number out of range"},
      {"TinyZoomIsZero", with_required(R"("default_zoom_level": 1e-400)"), "",
       [](AppConfig& c) { c.default_zoom_level = 0.0; }},
      {"ControlCharacterInString", with_required("\"export_template\": \"a\tb\""),
       "control character (\\u0000-\\u001F) found while parsing a string"},
      {"InvalidEscape", with_required(R"("export_template": "\x")"), "invalid escape"},
      {"LoneSurrogate", with_required(R"("export_template": "\ud800")"),
       "lone leading surrogate in hex escape"},
      {"InvalidUtf8InString", with_required("\"export_template\": \"\xC3\x28\""),
       "invalid unicode code point"},
      {"Depth127", with_required(R"("z": )" + nested_arrays(126)), ""},
      {"Depth128", with_required(R"("z": )" + nested_arrays(127)), "recursion limit exceeded"},
  };
}

class TextCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(TextCases, ReadFromText) {
  const ReaderCase& c = GetParam();
  // Cases that spell out the place are compared exactly; those with the bare message go through
  // the looser check, which accepts any line and column.
  const bool has_position = c.error.find(" at line ") != std::string::npos;
  if (c.error.empty() || !has_position) {
    expect_outcome(c);
    return;
  }
  auto read = parse_config_json(c.json);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(TextReader, TextCases, ::testing::ValuesIn(text_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(TextReader, PrettyDefaultsReadBackEqual) {
  AppConfig config = default_config();
  // Mixes absent fields with empty strings, which must not turn into each other on the way through
  // the text.
  config.sort_rules = {{"E", "-", std::nullopt, "電気", "@#*"}, {"", "", "", "", std::nullopt}};
  // A value this small is likely to be written with an exponent, and it has to come back as the
  // same double.
  config.default_zoom_level = 1e-7;
  for (const AppConfig& record : {default_config(), config}) {
    EXPECT_EQ(parse_config_json(serialize_config_pretty(record)), record);
    EXPECT_EQ(parse_config_json(serialize_config_compact(record)), record);
  }
}

TEST(TextReader, NegativeZeroKeepsItsSign) {
  auto read = parse_config_json(with_required(R"("default_zoom_level": -0)"));
  ASSERT_TRUE(read.has_value()) << read.error();
  // An equality check would not do, since -0.0 equals 0.0. Reading "-0" as an integer would lose
  // the sign.
  EXPECT_TRUE(std::signbit(read->default_zoom_level));
}

}  // namespace
}  // namespace mervane::config
