/*
 * Pins the exact text the JSON writer produces, from whole configs in both layouts down to single
 * strings and numbers. The config tests start from default_config(), sometimes change fields, and
 * compare with literal text, so key order, indentation and number spelling all count as part of
 * the format. The table tests call json_string, json_f64 and json_f32 directly, where the edge
 * cases are easier to reach than through a record. No state is shared between the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config/config_json.hpp"

namespace mervane::config {
namespace {

// Keys keep this order with two spaces per level, an empty list stays on one line, and no newline
// follows the last brace. The zoom level 1.0 keeps its fraction while the integer width 256 has
// none.
TEST(Writer, DefaultsPretty) {
  EXPECT_EQ(serialize_config_pretty(default_config()),
            "{\n"
            "  \"sort_rules\": [],\n"
            "  \"ocr_region\": {\n"
            "    \"x\": 0.75,\n"
            "    \"y\": 0.85,\n"
            "    \"w\": 0.25,\n"
            "    \"h\": 0.15\n"
            "  },\n"
            "  \"export_template\": \"{filename}_sorted\",\n"
            "  \"backup_on_overwrite\": true,\n"
            "  \"side_panel_width\": 256,\n"
            "  \"auto_sort_after_ocr\": true,\n"
            "  \"default_view_mode\": \"grid\",\n"
            "  \"default_zoom_level\": 1.0,\n"
            "  \"check_updates\": true,\n"
            "  \"password_on_save\": false\n"
            "}");
}

TEST(Writer, DefaultsCompact) {
  EXPECT_EQ(serialize_config_compact(default_config()),
            R"({"sort_rules":[],"ocr_region":{"x":0.75,"y":0.85,"w":0.25,"h":0.15},)"
            R"("export_template":"{filename}_sorted","backup_on_overwrite":true,)"
            R"("side_panel_width":256,"auto_sort_after_ocr":true,"default_view_mode":"grid",)"
            R"("default_zoom_level":1.0,"check_updates":true,"password_on_save":false})");
}

TEST(Writer, RulesPrettyAndCompact) {
  AppConfig config = default_config();
  // The initialisers run prefix, sub, suffix_filter, label, pattern. An absent value must come out
  // as null and an empty one as "", so both kinds appear here.
  config.sort_rules = {{"E", std::nullopt, "-1", "電気", ""},
                       {"M", "1", std::nullopt, "機械", std::nullopt}};
  config.default_zoom_level = 2;
  const std::string pretty = serialize_config_pretty(config);
  // The text is cut just before the ocr_region key, so the expected part ends with that key's own
  // two-space indent.
  EXPECT_EQ(pretty.substr(0, pretty.find("\"ocr_region\"")),
            "{\n"
            "  \"sort_rules\": [\n"
            "    {\n"
            "      \"prefix\": \"E\",\n"
            "      \"sub\": null,\n"
            "      \"suffix_filter\": \"-1\",\n"
            "      \"label\": \"電気\",\n"
            "      \"pattern\": \"\"\n"
            "    },\n"
            "    {\n"
            "      \"prefix\": \"M\",\n"
            "      \"sub\": \"1\",\n"
            "      \"suffix_filter\": null,\n"
            "      \"label\": \"機械\",\n"
            "      \"pattern\": null\n"
            "    }\n"
            "  ],\n"
            "  ");
  EXPECT_NE(pretty.find("\"default_zoom_level\": 2.0,\n"), std::string::npos);
  const std::string compact = serialize_config_compact(config);
  EXPECT_EQ(
      compact.substr(0, compact.find(",\"ocr_region\"")),
      R"({"sort_rules":[{"prefix":"E","sub":null,"suffix_filter":"-1","label":"電気","pattern":""},)"
      R"({"prefix":"M","sub":"1","suffix_filter":null,"label":"機械","pattern":null}])");
}

TEST(Writer, StringEscapes) {
  struct Case {
    // A std::string can hold a NUL byte. The case "\0\x01\x1f" passes its length 3 explicitly,
    // since a plain C string would end at the first byte.
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x0b\x1b", R"("\u000b\u001b")"},
      {"a/b\x7f", "\"a/b\x7f\""},
      {"図面番号 é", "\"図面番号 é\""},
  };
  for (const Case& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.json;
}

TEST(Writer, Float64Forms) {
  struct Case {
    double value;
    const char* json;
  };
  // Digits are the fewest that read back as the same double, hence the long form of 0.1 + 0.2.
  // Plain notation holds for 0.00001 and 1e15, while 0.000001 and 1e16 switch to an exponent. JSON
  // has no infinity or NaN, so these become null.
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {0.75, "0.75"},
      {-1.5, "-1.5"},
      {256.0, "256.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456.789, "123456.789"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {2.5e20, "2.5e+20"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_f64(c.value), c.json) << c.json;
}

TEST(Writer, Float32Forms) {
  struct Case {
    float value;
    const char* json;
  };
  // Digits are chosen at float precision: 0.93f widened to double first would print
  // 0.9300000071525574. The switch to an exponent also differs from the double form, as 0.000001f
  // and 1e12f are still plain.
  const Case cases[] = {
      {0.0f, "0.0"},
      {0.93f, "0.93"},
      {1.0f, "1.0"},
      {0.1f, "0.1"},
      {0.000001f, "0.000001"},
      {1e-7f, "1e-7"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {-0.5f, "-0.5"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_f32(c.value), c.json) << c.json;
}

TEST(Writer, OcrResults) {
  EXPECT_EQ(serialize_ocr_result(OcrResult{}), R"({"text":"","raw":"","confidence":0.0})");
  const std::vector<OcrResult> results = {{"A-101", "A-1O1", 0.93f}, {"", "\t", 1.0f}};
  EXPECT_EQ(
      serialize_ocr_results(results),
      R"([{"text":"A-101","raw":"A-1O1","confidence":0.93},{"text":"","raw":"\t","confidence":1.0}])");
  EXPECT_EQ(serialize_ocr_results({}), "[]");
}

}  // namespace
}  // namespace mervane::config
