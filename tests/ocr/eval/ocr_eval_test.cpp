// A slice of the reading-accuracy evaluation (ocr_eval runs the whole set): a change of models,
// image preparation or decoding that breaks reading shows here as a drop in exact reads.
#include <gtest/gtest.h>

#include "eval_run.hpp"

namespace mervane::ocr::eval {
namespace {

TEST(OcrEvaluation, TheShippedModelsReadASliceOfTheSetAsWellAsMeasured) {
  // 60 crops cover every font, every height and every category. The shipped models read 56 of
  // them exactly (39 when the whole rectangle is read as one line, without looking for the text
  // in it first; 34 when, moreover, a weak reading of a crop the classifier keeps upright is not
  // tried turned; bench/README.md's tables have the whole set); the floor leaves room for small
  // changes of the runtime and catches a model, dictionary or preparation change that breaks
  // reading, a rectangle read whole again, and a crop read one way only.
  const auto crops = make_eval_set(60);
  const EvalReport report = evaluate(Resources{}, crops);
  std::string misses;
  for (std::size_t i = 0; i < crops.size(); ++i) {
    if (!report.results[i].exact) {
      misses += "\n  " + crops[i].expected + " (" + crops[i].font + ", " +
                std::to_string(crops[i].text_height) + " px) read as \"" +
                report.results[i].corrected + "\"";
    }
  }
  EXPECT_GE(report.all.exact, 53u) << misses;
  for (unsigned c = 0; c < kCategoryCount; ++c) {
    EXPECT_GT(report.by_category[c].crops, 0u) << category_name(c);
  }
}

TEST(OcrEvaluation, TheSetIsTheSameOnEveryRun) {
  const auto first = make_eval_set(12);
  const auto second = make_eval_set(12);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].expected, second[i].expected);
    EXPECT_EQ(first[i].png, second[i].png) << i;
  }
}

}  // namespace
}  // namespace mervane::ocr::eval
