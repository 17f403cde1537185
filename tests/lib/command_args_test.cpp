// A bad value is described alike on every road it can come: as a command's own argument, as a
// field of a record argument, and as a field of a settings file's text.
#include "lib/command_args.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/config_json.hpp"

namespace {

using namespace mervane;
using nlohmann::json;

// The reason after the shell's head "invalid args `key` for command `c`: ".
std::string reason_of(const json& arguments, std::string_view key, lib::ArgKind kind) {
  const lib::ArgSpec specs[] = {{key, kind}};
  auto read = lib::read_command_args("c", arguments, specs);
  if (read) return "accepted";
  const std::string head = "invalid args `" + std::string(key) + "` for command `c`: ";
  EXPECT_TRUE(read.error().starts_with(head)) << read.error();
  return read.error().substr(head.size());
}

// A settings record whose `field` holds `value`, everything else valid.
json config_with(const std::string& field, const json& value) {
  json config = {{"sort_rules", json::array()},
                 {"ocr_region", {{"x", 0.75}, {"y", 0.85}, {"w", 0.25}, {"h", 0.15}}}};
  config[field] = value;
  return config;
}

// The settings text reader's error without its position.
std::string text_reason(const std::string& text) {
  auto parsed = config::parse_config_json(text);
  if (parsed) return "accepted";
  const std::string error = parsed.error();
  return error.substr(0, error.rfind(" at line "));
}

TEST(BadValueDescription, IsTheSameForArgumentsRecordsAndSettingsText) {
  struct Case {
    json value;
    std::string described;
  };
  const Case cases[] = {
      // Floating-point numbers in the form of the settings file: plain from 10^-5 up to 10^16.
      {1e15, "floating point `1000000000000000.0`"},
      {1e16, "floating point `1e+16`"},
      {0.00001, "floating point `0.00001`"},
      {0.000001, "floating point `1e-6`"},
      {-0.0, "floating point `-0.0`"},
      {2.5, "floating point `2.5`"},
      {json::parse("18446744073709551616"), "floating point `1.8446744073709552e+19`"},
      {5, "integer `5`"},
      {-5, "integer `-5`"},
      {18446744073709551615u, "integer `18446744073709551615`"},
      {true, "boolean `true`"},
      {nullptr, "null"},
      {json::object(), "map"},
      {json::array(), "sequence"},
      {"x", "string \"x\""},
      {"tab\t\"quote\" \x01 図面", "string \"tab\\t\\\"quote\\\" \\u0001 図面\""},
  };
  for (const auto& c : cases) {
    // Where a string is expected: a text argument, and the settings' `export_template`.
    if (!c.value.is_string()) {
      const std::string expected = "invalid type: " + c.described + ", expected a string";
      EXPECT_EQ(reason_of({{"path", c.value}}, "path", lib::ArgKind::text), expected);
      EXPECT_EQ(reason_of({{"path", c.value}}, "path", lib::ArgKind::path), expected);
      EXPECT_EQ(reason_of({{"config", config_with("export_template", c.value)}}, "config",
                          lib::ArgKind::config),
                expected);
      EXPECT_EQ(text_reason(config_with("export_template", c.value).dump()), expected);
    }
    // Where a sequence is expected: a list argument, and the settings' `sort_rules`.
    if (!c.value.is_array()) {
      const std::string expected = "invalid type: " + c.described + ", expected a sequence";
      EXPECT_EQ(reason_of({{"list", c.value}}, "list", lib::ArgKind::text_list), expected);
      EXPECT_EQ(reason_of({{"config", config_with("sort_rules", c.value)}}, "config",
                          lib::ArgKind::config),
                expected);
      EXPECT_EQ(text_reason(config_with("sort_rules", c.value).dump()), expected);
    }
  }
}

}  // namespace
