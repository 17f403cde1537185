#include "ocr/ctc_decode.hpp"

#include <cmath>
#include <limits>

#include "common/utf8.hpp"

namespace mervane::ocr {

Recognition ctc_greedy_decode(std::span<const float> data, std::span<const std::int64_t> shape,
                              std::span<const char32_t> dictionary) {
  if (shape.size() <= 2 || shape[1] <= 0 || shape[2] < 0) return {};
  const auto steps = static_cast<std::uint64_t>(shape[1]);
  const auto classes = static_cast<std::uint64_t>(shape[2]);

  Recognition result;
  std::uint64_t prev = 0;
  float sum = 0.0f;
  std::uint32_t count = 0;
  for (std::uint64_t t = 0; t < steps; ++t) {
    const std::uint64_t begin = t * classes;
    // Steps past the end of the data are all blanks: they can append nothing more.
    if (begin >= data.size() || classes == 0) break;
    float best = std::numeric_limits<float>::lowest();
    std::uint64_t k = 0;
    for (std::uint64_t j = 0; j < classes && begin + j < data.size(); ++j) {
      if (data[begin + j] > best) {  // a NaN never wins; the first of equal maxima does
        best = data[begin + j];
        k = j;
      }
    }
    if (k != 0 && k != prev && k - 1 < dictionary.size()) {
      common::append_utf8(result.text, dictionary[k - 1]);
      sum += best;
      ++count;
    }
    prev = k;
  }
  if (count > 0) result.confidence = sum / static_cast<float>(count);
  if (!std::isfinite(result.confidence)) result.confidence = 0.0f;
  return result;
}

}  // namespace mervane::ocr
