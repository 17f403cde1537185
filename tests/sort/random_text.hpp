// Random drawing-number-like texts for property tests: ASCII letters and digits mixed with
// separators, look-alike punctuation, full-width and Japanese characters and case-changing letters.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace mervane::testing {

inline const std::vector<std::string>& text_alphabet() {
  static const std::vector<std::string> alphabet = {
      "A", "B",  "O",  "I",  "Z",      "a",      "b",    "o",  "l",      "x",      "0",
      "1", "2",  "5",  "8",  "9",      "-",      " ",    "\t", "\u3000", "\u00A0", "+",
      "!", "|",  "[",  "*",  "#",      "@",      "\"",   "\\", "ß",      "é",      "ﬁ",
      "ω", "Ａ", "１", "図", "\u2010", "\u200B", "\x01", "\n"};
  return alphabet;
}

inline std::string random_text(std::mt19937& rng, std::size_t max_chars) {
  const auto& alphabet = text_alphabet();
  std::uniform_int_distribution<std::size_t> length(0, max_chars);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  for (std::size_t n = length(rng); n > 0; --n) out += alphabet[pick(rng)];
  return out;
}

}  // namespace mervane::testing
