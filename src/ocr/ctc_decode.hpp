// Greedy (best-path) decoding of the text recogniser's scores: per step the best class wins,
// repeats merge, the blank (class 0) separates, and class k stands for dictionary entry k - 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mervane::ocr {

// What the engine reports for one image: the raw text and the mean score of its characters.
struct Recognition {
  std::string text;
  float confidence = 0.0f;  // always finite; 0 when nothing was recognised

  bool operator==(const Recognition&) const = default;
};

// Decodes scores of shape [batch, T, C] (row-major; only the first T x C values are read and a
// short list simply ends the reading). `dictionary` holds one code point per entry. A shape of
// two dimensions or fewer gives the empty result.
Recognition ctc_greedy_decode(std::span<const float> data, std::span<const std::int64_t> shape,
                              std::span<const char32_t> dictionary);

}  // namespace mervane::ocr
