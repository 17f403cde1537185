// Cases that both readers (JSON text and parsed value) must treat alike, with their expected
// record or error. Text errors add " at line L column C" to the same message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/records.hpp"

namespace mervane::config::testing {

// A case expects either an error or a record. With an empty error and no change, the reading must
// give exactly the defaults.
struct ReaderCase {
  std::string name;
  std::string json;
  std::string error;                                 // empty when the reading succeeds
  std::function<void(AppConfig&)> change = nullptr;  // turns the defaults into the expected record
};

// An object form with the two required fields, followed by `more` members.
inline std::string with_required(const std::string& more = "") {
  // The raw string leaves the object open, and the comma is added only when members follow, since
  // JSON allows no trailing comma. With "side_panel_width": 7 the text ends in "h": 0.15},
  // "side_panel_width": 7}. The region repeats the default values, so cases need not change it in
  // the expected record.
  return R"({"sort_rules": [], "ocr_region": {"x": 0.75, "y": 0.85, "w": 0.25, "h": 0.15})" +
         std::string(more.empty() ? "" : ", ") + more + "}";
}

// The rule is spliced in as raw JSON, so it can be an object, an array or a wrong type such as 5.
// The region is given in array form with the default values, which leaves sort_rules as the only
// field that can differ.
inline std::string with_rule(const std::string& rule) {
  return R"({"sort_rules": [)" + rule + R"(], "ocr_region": [0.75, 0.85, 0.25, 0.15]})";
}

// The number cases fix how strict each type is. The width takes integers from 0 to 4294967295, so
// 4294967296 and -1 are invalid values, and 256.0 or 2.56e2 are refused as floating point although
// they are whole. The zoom level is looser: it takes integers, negative ones too, and even
// 18446744073709551616, which no longer fits 64 bits. When several required fields are absent, the
// error names the first in field order, so {} reports sort_rules.
inline std::vector<ReaderCase> shared_reader_cases() {
  return {
      {"RequiredFieldsOnly", with_required(), ""},
      {"ArrayFormOfTwo", "[[], [0.75, 0.85, 0.25, 0.15]]", ""},
      {"ArrayFormOfTen", R"([[], [0, 0, 1, 1], "t", false, 9, false, "table", 0.5, false, true])",
       "",
       [](AppConfig& c) {
         // Array elements are matched to fields by position. Every value after the empty rule list
         // differs from its default, so a field that was skipped or swapped with one of another
         // value would show. Two elements are enough, because the other eight fields have
         // defaults, but one is an error.
         c.ocr_region = {0, 0, 1, 1};
         c.export_template = "t";
         c.backup_on_overwrite = false;
         c.side_panel_width = 9;
         c.auto_sort_after_ocr = false;
         c.default_view_mode = "table";
         c.default_zoom_level = 0.5;
         c.check_updates = false;
         c.password_on_save = true;
       }},
      {"ArrayFormOfOne", "[[]]", "invalid length 1, expected struct AppConfig with 10 elements"},
      {"MissingOcrRegion", R"({"sort_rules": []})", "missing field `ocr_region`"},
      {"MissingBothNamesSortRules", "{}", "missing field `sort_rules`"},
      {"NullTemplateIsNotTheDefault", with_required(R"("export_template": null)"),
       "invalid type: null, expected a string"},
      {"EmptyTextsAreKept", with_required(R"("export_template": "", "default_view_mode": "")"), "",
       [](AppConfig& c) { c.export_template = c.default_view_mode = ""; }},
      {"WidthAsFloat", with_required(R"("side_panel_width": 256.0)"),
       "invalid type: floating point `256.0`, expected u32"},
      {"WidthAsExponent", with_required(R"("side_panel_width": 2.56e2)"),
       "invalid type: floating point `256.0`, expected u32"},
      {"WidthTooLarge", with_required(R"("side_panel_width": 4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {"WidthNegative", with_required(R"("side_panel_width": -1)"),
       "invalid value: integer `-1`, expected u32"},
      {"WidthLargest", with_required(R"("side_panel_width": 4294967295)"), "",
       [](AppConfig& c) { c.side_panel_width = 4294967295u; }},
      {"Width480", with_required(R"("side_panel_width": 480)"), "",
       [](AppConfig& c) { c.side_panel_width = 480; }},
      {"ZoomAsInteger", with_required(R"("default_zoom_level": 2)"), "",
       [](AppConfig& c) { c.default_zoom_level = 2.0; }},
      {"ZoomAsNegativeInteger", with_required(R"("default_zoom_level": -3)"), "",
       [](AppConfig& c) { c.default_zoom_level = -3.0; }},
      {"ZoomBeyond64Bits", with_required(R"("default_zoom_level": 18446744073709551616)"), "",
       [](AppConfig& c) { c.default_zoom_level = 18446744073709551616.0; }},
      {"ZoomAsString", with_required(R"("default_zoom_level": "2")"),
       "invalid type: string \"2\", expected f64"},
      {"FlagAsString", with_required(R"("check_updates": "true")"),
       "invalid type: string \"true\", expected a boolean"},
      {"FlagAsNumber", with_required(R"("password_on_save": 1)"),
       "invalid type: integer `1`, expected a boolean"},
      {"TemplateAsBoolean", with_required(R"("export_template": true)"),
       "invalid type: boolean `true`, expected a string"},
      {"RulesAsMap", R"({"sort_rules": {}, "ocr_region": [0, 0, 1, 1]})",
       "invalid type: map, expected a sequence"},
      {"RuleAsNumber", with_rule("5"), "invalid type: integer `5`, expected struct SortRule"},
      {"RegionAsNull", R"({"sort_rules": [], "ocr_region": null})",
       "invalid type: null, expected struct OcrRegion"},
      {"RegionArrayTooShort", R"({"sort_rules": [], "ocr_region": [1, 2, 3]})",
       "invalid length 3, expected struct OcrRegion with 4 elements"},
      {"RegionMissingW", R"({"sort_rules": [], "ocr_region": {"h": 1, "y": 1, "x": 1}})",
       "missing field `w`"},
      {"RegionOutsideUnitRangeKept", R"({"sort_rules": [], "ocr_region": [-1, 2, 3.5, 0]})", "",
       [](AppConfig& c) {
         // Integers are accepted for these floating-point fields, and values outside 0 to 1 are
         // neither clamped nor refused by the reader.
         c.ocr_region = {-1, 2, 3.5, 0};
       }},
      {"RuleWithPrefixAndLabelOnly", with_rule(R"({"prefix": "A", "label": "L"})"), "",
       [](AppConfig& c) {
         // Optional members that the object leaves out are read as nullopt, not as empty strings.
         // Only prefix and label are required.
         c.sort_rules = {{"A", std::nullopt, std::nullopt, "L", std::nullopt}};
       }},
      {"RuleWithNullSub", with_rule(R"({"prefix": "A", "sub": null, "label": "L", "pattern": ""})"),
       "",
       [](AppConfig& c) {
         // A null sub reads the same as an absent one, but the empty pattern stays an empty
         // string. Merging the two would lose a difference that the writer also keeps.
         c.sort_rules = {{"A", std::nullopt, std::nullopt, "L", ""}};
       }},
      {"RuleMissingLabel", with_rule(R"({"prefix": "A"})"), "missing field `label`"},
      {"RuleMissingBothNamesPrefix", with_rule(R"({"sub": "x"})"), "missing field `prefix`"},
      {"RuleSubAsNumber", with_rule(R"({"prefix": "A", "sub": 1, "label": "L"})"),
       "invalid type: integer `1`, expected a string"},
      {"RuleArrayOfFour", with_rule(R"(["A", null, null, "L"])"),
       "invalid length 4, expected struct SortRule with 5 elements"},
      {"RuleArrayOfFive", with_rule(R"(["A", null, "-1", "L", ""])"), "",
       [](AppConfig& c) {
         // A rule in array form needs all five elements, with null standing for an absent one.
         // Four are refused, unlike the config's own array, which may stop after its required
         // fields.
         c.sort_rules = {{"A", std::nullopt, "-1", "L", ""}};
       }},
      {"JapaneseAndEscapedTexts",
       with_rule(R"({"prefix": "\u0041\t\"\\\/", "label": "電気設備\ud83d\ude00"})"), "",
       [](AppConfig& c) {
         c.sort_rules = {{"A\t\"\\/", {}, {}, "電気設備\xF0\x9F\x98\x80", {}}};
       }},
      {"UnknownNestedObjectIgnored",
       with_required(R"("future": {"a": [1, {"b": null}], "c": "d"}, "side_panel_width": 7)"), "",
       [](AppConfig& c) { c.side_panel_width = 7; }},
      {"KeysAreCaseSensitive", with_required(R"("Side_Panel_Width": "x")"), ""},
      {"TopLevelString", R"("x")", "invalid type: string \"x\", expected struct AppConfig"},
      {"TopLevelNull", "null", "invalid type: null, expected struct AppConfig"},
  };
}

}  // namespace mervane::config::testing
