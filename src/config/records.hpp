// The plain records that cross the boundary between the page and the native side. `AppConfig` is
// also the content of the settings file. Field order here is the declared order: the order of keys
// in every written form and of elements in each record's array form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mervane::config {

// One sort rule; what the fields mean is the rule matcher's business (src/sort).
struct SortRule {
  std::string prefix;
  std::optional<std::string> sub;
  std::optional<std::string> suffix_filter;
  std::string label;
  std::optional<std::string> pattern;

  bool operator==(const SortRule&) const = default;
};

// The OCR rectangle as fractions of the page, origin at the top left. No range is enforced.
struct OcrRegion {
  double x = 0.75;
  double y = 0.85;
  double w = 0.25;
  double h = 0.15;

  bool operator==(const OcrRegion&) const = default;
};

// The settings record.
struct AppConfig {
  std::vector<SortRule> sort_rules;
  OcrRegion ocr_region;
  std::string export_template = "{filename}_sorted";
  bool backup_on_overwrite = true;
  std::uint32_t side_panel_width = 256;
  bool auto_sort_after_ocr = true;
  std::string default_view_mode = "grid";
  double default_zoom_level = 1.0;
  bool check_updates = true;
  bool password_on_save = false;

  bool operator==(const AppConfig&) const = default;
};

// One page of a document to be written: a page of a source file, turned by `rotation` degrees
// on top of the page's own rotation.
struct PageSource {
  std::string file_path;
  std::uint64_t page_index = 0;
  std::int32_t rotation = 0;

  bool operator==(const PageSource&) const = default;
};

// The result of recognising one image.
struct OcrResult {
  std::string text;  // after correction against the sort rules
  std::string raw;   // as the recogniser produced it
  float confidence = 0.0f;

  bool operator==(const OcrResult&) const = default;
};

inline AppConfig default_config() {
  return AppConfig{};
}

}  // namespace mervane::config
