// Runs the OCR engine and the correction over an evaluation set and tallies exact reads per
// category, as the page would see them (the corrected text against the number as drawn).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "eval_set.hpp"
#include "ocr/resources.hpp"

namespace mervane::ocr::eval {

struct CropResult {
  std::string raw;        // the engine's text, or its error
  std::string corrected;  // after correction against eval_rules()
  double milliseconds = 0;
  bool exact = false;
};

struct Tally {
  std::size_t crops = 0;
  std::size_t exact = 0;
  double rate() const { return crops == 0 ? 0.0 : 100.0 * exact / crops; }
};

struct EvalReport {
  std::vector<CropResult> results;  // in the order of the set
  std::array<Tally, kCategoryCount> by_category{};
  Tally plain;  // crops of no category
  Tally all;
  double mean_milliseconds = 0;
  double median_milliseconds = 0;
};

EvalReport evaluate(const Resources& resources, const std::vector<EvalCrop>& crops);

}  // namespace mervane::ocr::eval
