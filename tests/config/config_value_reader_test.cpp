/*
 * Tests reading the configuration and the list of page sources from JSON that is already parsed.
 * The configuration cases are shared with the text reader, but errors are compared whole because
 * they have no position. Separate tests cover what differs between the two readers, such as
 * surplus array elements and repeated keys. The page source table covers defaults, number limits
 * and wrong shapes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/config_json.hpp"
#include "reader_cases.hpp"

namespace mervane::config {
namespace {

using nlohmann::json;
using testing::ReaderCase;

class SharedValueCases : public ::testing::TestWithParam<ReaderCase> {};

// A parsed value carries no position, so its errors are the bare messages.
TEST_P(SharedValueCases, ReadFromValue) {
  const ReaderCase& c = GetParam();
  // The parser throws on malformed text, so the shared cases have to be valid JSON; syntax errors
  // belong to the text reader's own table.
  auto read = read_config_value(json::parse(c.json));
  if (c.error.empty()) {
    ASSERT_TRUE(read.has_value()) << read.error();
    AppConfig expected = default_config();
    if (c.change) c.change(expected);
    EXPECT_EQ(*read, expected);
  } else {
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(ValueReader, SharedValueCases,
                         ::testing::ValuesIn(testing::shared_reader_cases()),
                         [](const auto& info) { return info.param.name; });

// The whole array is at hand here, so the error can give its full length, where the text reader
// stops at the first surplus element. The same holds for a sort rule, which has five fields and is
// given six.
TEST(ValueReader, ElevenElementsAskForFewer) {
  auto value = json::parse(R"([[], [0, 0, 1, 1], "t", true, 1, true, "grid", 1, true, false, 0])");
  EXPECT_EQ(read_config_value(value).error(),
            "invalid length 11, expected fewer elements in array");
  auto rule = json::parse(
      R"({"sort_rules": [["A", null, null, "L", null, 6]], "ocr_region": [0, 0, 1, 1]})");
  EXPECT_EQ(read_config_value(rule).error(), "invalid length 6, expected fewer elements in array");
}

// The parser keeps the later of two equal keys, so the reader sees a single value, 2, and cannot
// report the duplicate as the text reader does.
TEST(ValueReader, RepeatedKeyInTheArgumentTextKeepsTheLater) {
  auto value =
      json::parse(testing::with_required(R"("side_panel_width": 1, "side_panel_width": 2)"));
  EXPECT_EQ(read_config_value(value)->side_panel_width, 2u);
}

struct PageCase {
  std::string name;
  std::string json;
  std::string error;
  // The default lets error cases leave the list out; "Empty" uses it as its expected result.
  std::vector<PageSource> pages = {};
};

class PageSourceCases : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageSourceCases, ReadFromValue) {
  const PageCase& c = GetParam();
  auto read = read_page_sources_value(json::parse(c.json));
  if (c.error.empty()) {
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, c.pages);
  } else {
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
}

// A page source may be an object or an array of two or three elements, and a missing rotation
// becomes 0. The limits are tested on both sides: 18446744073709551615 is the largest index, and a
// rotation of 2147483647 passes while 2147483648 does not. A whole number out of range is an
// "invalid value", but 1.5 is an "invalid type". When both required fields are missing,
// `file_path` is the one named. The lowest rotation is written as -2147483647 - 1 because
// 2147483648 alone does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    ValueReader, PageSourceCases,
    ::testing::Values(
        PageCase{"Empty", "[]", ""},
        PageCase{"RotationDefaultsToZero",
                 R"([{"file_path": "/a.pdf", "page_index": 0}])",
                 "",
                 {{"/a.pdf", 0, 0}}},
        PageCase{"ArrayFormOfTwo",
                 R"([["/a.pdf", 3], ["/b.pdf", 1, -90]])",
                 "",
                 {{"/a.pdf", 3, 0}, {"/b.pdf", 1, -90}}},
        PageCase{
            "KeepsOrderAndIgnoresUnknownKeys",
            R"([{"page_index": 18446744073709551615, "file_path": "/b", "rotation": 2147483647, "x": {}},
                     {"rotation": -2147483648, "file_path": "/a", "page_index": 2}])",
            "",
            {{"/b", 18446744073709551615u, 2147483647}, {"/a", 2, -2147483647 - 1}}},
        PageCase{"NegativeIndex", R"([{"file_path": "/a", "page_index": -1}])",
                 "invalid value: integer `-1`, expected u64"},
        PageCase{"FractionalIndex", R"([{"file_path": "/a", "page_index": 1.5}])",
                 "invalid type: floating point `1.5`, expected u64"},
        PageCase{"RotationTooLarge",
                 R"([{"file_path": "/a", "page_index": 0, "rotation": 2147483648}])",
                 "invalid value: integer `2147483648`, expected i32"},
        PageCase{"RotationTooSmall", R"([["/a", 0, -2147483649]])",
                 "invalid value: integer `-2147483649`, expected i32"},
        PageCase{"MissingPageIndex", R"([{"file_path": "/a"}])", "missing field `page_index`"},
        PageCase{"MissingBoth", R"([{}])", "missing field `file_path`"},
        PageCase{"ArrayFormOfOne", R"([["/a"]])",
                 "invalid length 1, expected struct PageSource with 3 elements"},
        PageCase{"ArrayFormOfFour", R"([["/a", 0, 0, 0]])",
                 "invalid length 4, expected fewer elements in array"},
        PageCase{"ElementAsString", R"(["/a"])",
                 "invalid type: string \"/a\", expected struct PageSource"},
        PageCase{"NotAList", R"({"file_path": "/a", "page_index": 0})",
                 "invalid type: map, expected a sequence"},
        PageCase{"NullList", "null", "invalid type: null, expected a sequence"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mervane::config
