// The JSON forms of the shared records: strict readers for JSON text (settings files) and for
// already parsed values (command arguments), and the pretty (files) and compact (replies) writers.
// All functions are pure and thread-safe. Reading errors are one line of text; errors of JSON text
// end with " at line L column C".
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "config/records.hpp"

namespace mervane::config {

std::expected<AppConfig, std::string> parse_config_json(std::string_view text);
std::expected<AppConfig, std::string> read_config_value(const nlohmann::json& value);
std::expected<std::vector<PageSource>, std::string> read_page_sources_value(
    const nlohmann::json& value);

std::string serialize_config_pretty(const AppConfig& config);
std::string serialize_config_compact(const AppConfig& config);
std::string serialize_ocr_result(const OcrResult& result);
// "[" + results separated by "," + "]".
std::string serialize_ocr_results(const std::vector<OcrResult>& results);

// Scalar writers shared with other compact replies.
std::string json_string(std::string_view text);
std::string json_f64(double value);
std::string json_f32(float value);

}  // namespace mervane::config
