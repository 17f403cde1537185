#include "ocr/ctc_decode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace mervane::ocr {
namespace {

// 'a' to 'z' followed by the appended space: 27 entries, classes 1..27.
std::vector<char32_t> letters() {
  std::vector<char32_t> d;
  for (char32_t c = U'a'; c <= U'z'; ++c) d.push_back(c);
  d.push_back(U' ');
  return d;
}

// Scores for T steps of C classes where step t's winner has score `scores[t]` and all others 0.
struct Output {
  std::vector<float> data;
  std::vector<std::int64_t> shape;
};

Output winners(const std::vector<int>& classes, std::size_t class_count,
               const std::vector<float>& scores) {
  Output out{
      std::vector<float>(classes.size() * class_count, 0.0f),
      {1, static_cast<std::int64_t>(classes.size()), static_cast<std::int64_t>(class_count)}};
  for (std::size_t t = 0; t < classes.size(); ++t) {
    out.data[t * class_count + static_cast<std::size_t>(classes[t])] = scores[t];
  }
  return out;
}

TEST(CtcGreedyDecode, MergesRepeatsAndLetsTheBlankSeparateThem) {
  const auto out = winners({0, 5, 5, 0, 5, 7, 7}, 30, {0.9f, 0.8f, 0.7f, 0.9f, 0.6f, 0.5f, 0.4f});
  const auto r = ctc_greedy_decode(out.data, out.shape, letters());
  EXPECT_EQ(r.text, "eeg");
  EXPECT_FLOAT_EQ(r.confidence, (0.8f + 0.6f + 0.5f) / 3.0f);
}

TEST(CtcGreedyDecode, ClassesBeyondTheDictionaryAppendNothingButStillCountAsPrevious) {
  const auto out =
      winners({27, 28, 28, 27, 28, 0, 27}, 29, {0.5f, 0.9f, 0.9f, 0.7f, 0.9f, 0.9f, 0.3f});
  const auto r = ctc_greedy_decode(out.data, out.shape, letters());
  EXPECT_EQ(r.text, "   ");
  EXPECT_FLOAT_EQ(r.confidence, (0.5f + 0.7f + 0.3f) / 3.0f);
}

TEST(CtcGreedyDecode, PicksTheFirstOfEqualMaximaAndNeverANaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float lowest = std::numeric_limits<float>::lowest();
  const std::vector<float> data = {
      0.1f,   0.6f,   0.6f,   0.2f,  // tie between classes 1 and 2: 'a'
      nan,    nan,    nan,    nan,   // all NaN: blank
      0.0f,   nan,    0.0f,   0.5f,  // NaN skipped: class 3 'c'
      lowest, lowest, lowest, -std::numeric_limits<float>::infinity(),  // nothing beats lowest
      nan,    0.3f,   nan,    nan,                                      // 'a' again after the blank
  };
  const std::vector<std::int64_t> shape = {1, 5, 4};
  const auto r = ctc_greedy_decode(data, shape, letters());
  EXPECT_EQ(r.text, "aca");
  EXPECT_FLOAT_EQ(r.confidence, (0.6f + 0.5f + 0.3f) / 3.0f);
}

TEST(CtcGreedyDecode, UnusableShapesGiveTheEmptyResult) {
  const std::vector<float> data(40, 1.0f);
  for (const auto& shape : std::vector<std::vector<std::int64_t>>{{1, 40}, {40}, {}, {1, 0, 97}}) {
    EXPECT_EQ(ctc_greedy_decode(data, shape, letters()), Recognition{}) << shape.size();
  }
}

TEST(CtcGreedyDecode, ShortDataEndsTheReading) {
  // [1, 10, 97] with only 500 values: steps 0-4 full, step 5 sees 15 values, steps 6-9 nothing.
  std::vector<float> data(500, 0.0f);
  for (std::size_t t = 0; t < 5; ++t) data[t * 97 + 1 + 2 * t] = 1.0f;  // 'a', 'c', 'e', 'g', 'i'
  data[5 * 97 + 14] = 0.5f;                                             // 'n', in reach
  const std::vector<std::int64_t> shape = {1, 10, 97};
  const auto r = ctc_greedy_decode(data, shape, letters());
  EXPECT_EQ(r.text, "acegin");
  EXPECT_FLOAT_EQ(r.confidence, 5.5f / 6.0f);
}

TEST(CtcGreedyDecode, ConfidenceIsAlwaysFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const auto out = winners({1, 2}, 4, {inf, 1.0f});
  const auto r = ctc_greedy_decode(out.data, out.shape, letters());
  EXPECT_EQ(r.text, "ab");
  EXPECT_EQ(r.confidence, 0.0f);
}

}  // namespace
}  // namespace mervane::ocr
