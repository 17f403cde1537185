/*
 * Reads every crop with the OCR engine, corrects the text against the sort rules, and counts how
 * often the result equals the expected number. The engine also gets the rules, as a callback that
 * says whether a reading fits one. A failed reading stays in the report as an error text and
 * counts as not exact.
 */
#include "eval_run.hpp"

#include <algorithm>
#include <chrono>

#include "common/base64.hpp"
#include "correction/correct_text.hpp"
#include "ocr/ocr_engine.hpp"
#include "sort/rule_match.hpp"

namespace mervane::ocr::eval {

EvalReport evaluate(const Resources& resources, const std::vector<EvalCrop>& crops) {
  const auto rules = eval_rules();
  const ReadingFits fits = [&](std::string_view text) {
    return sort::match_rule(text, rules).matched;
  };
  EvalReport report;
  std::vector<double> times;
  for (const EvalCrop& crop : crops) {
    const std::string base64 = common::encode_base64(crop.png);
    // The time covers recognition alone, without the base64 step before it or the correction after
    // it.
    const auto start = std::chrono::steady_clock::now();
    const auto recognised = ocr_recognize(resources, base64, fits);
    const auto stop = std::chrono::steady_clock::now();
    CropResult result;
    result.milliseconds = std::chrono::duration<double, std::milli>(stop - start).count();
    result.raw = recognised ? recognised->text : "error: " + recognised.error();
    if (recognised) result.corrected = correction::correct_text(recognised->text, rules);
    result.exact = recognised && result.corrected == crop.expected;
    times.push_back(result.milliseconds);

    const auto count = [&](Tally& tally) {
      ++tally.crops;
      if (result.exact) ++tally.exact;
    };
    count(report.all);
    if (crop.categories == 0) count(report.plain);
    // A crop with two category bits is counted in two tallies, so these can add up to more than
    // `all`.
    for (unsigned i = 0; i < kCategoryCount; ++i) {
      if (crop.categories & (1u << i)) count(report.by_category[i]);
    }
    report.results.push_back(std::move(result));
  }
  if (!times.empty()) {
    double sum = 0;
    for (const double t : times) sum += t;
    report.mean_milliseconds = sum / static_cast<double>(times.size());
    std::ranges::sort(times);
    // With an even count this is the upper of the two middle values: index 2 of four.
    report.median_milliseconds = times[times.size() / 2];
  }
  return report;
}

}  // namespace mervane::ocr::eval
