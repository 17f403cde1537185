#include "correction/correct_text.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "common/quoted_form.hpp"
#include "common/utf8.hpp"
#include "log/log.hpp"
#include "sort/comparison_form.hpp"
#include "sort/normalize_text.hpp"

namespace mervane::correction {
namespace {

constexpr std::string_view log_target = "app_lib::correction";

// Where the pattern wants a digit: characters OCR commonly reads in place of one.
char32_t as_digit(char32_t c) {
  switch (c) {
    case U'C':
    case U'D':
    case U'O':
    case U'Q':
    case U'U':
      return U'0';
    case U'I':
    case U'J':
    case U'L':
    case U'!':
    case U'[':
    case U']':
    case U'{':
    case U'}':
    case U'|':
      return U'1';
    case U'R':
    case U'Z':
      return U'2';
    case U'E':
      return U'3';
    case U'A':
    case U'H':
      return U'4';
    case U'S':
      return U'5';
    case U'G':
      return U'6';
    case U'F':
    case U'T':
      return U'7';
    case U'B':
      return U'8';
    case U'P':
      return U'9';
    default:
      return c;
  }
}

// Where the pattern wants a letter: the letter each digit is mistaken for.
char32_t as_letter(char32_t c) {
  static constexpr char32_t letters[] = U"OIZEASGTBP";
  return (c >= U'0' && c <= U'9') ? letters[c - U'0'] : c;
}

char32_t map_char(char32_t c, char32_t pattern_char) {
  switch (pattern_char) {
    case U'#':
      return as_digit(c);
    case U'@':
      return as_letter(c);
    case U'*':
      return c;
    default:
      return pattern_char;
  }
}

// The longest run of whole characters from the start of `upper` that fits in `max_bytes` of UTF-8.
std::u32string_view head_of(std::u32string_view upper, std::size_t max_bytes) {
  std::size_t bytes = 0;
  std::size_t n = 0;
  while (n < upper.size() && bytes + common::utf8_length(upper[n]) <= max_bytes) {
    bytes += common::utf8_length(upper[n]);
    ++n;
  }
  return upper.substr(0, n);
}

std::size_t levenshtein(std::u32string_view a, std::u32string_view b) {
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

struct Candidate {
  const config::SortRule* rule;
  std::size_t bytes;     // length of prefix + sub in UTF-8
  std::size_t distance;  // edits between it and the text's head
};

// The rule whose prefix + sub is closest to the start of the text, measured in edits per byte of
// candidate; on a tie the longer candidate, then the earlier rule.
std::optional<Candidate> closest_rule(std::u32string_view upper,
                                      std::span<const config::SortRule> rules) {
  std::optional<Candidate> best;
  for (const auto& rule : rules) {
    const std::string cand = rule.prefix + rule.sub.value_or("");
    const std::size_t length = cand.size();
    if (length == 0) continue;
    const std::size_t d = levenshtein(head_of(upper, length), common::to_code_points(cand));
    if (!best || d * best->bytes < best->distance * length ||
        (d * best->bytes == best->distance * length && length > best->bytes)) {
      best = Candidate{&rule, length, d};
    }
  }
  return best;
}

bool close_enough(const Candidate& c) {
  if (c.bytes >= 3) return 2 * c.distance <= c.bytes;
  return c.distance == 0;
}

std::string describe(const config::SortRule* rule) {
  if (!rule) return "None";
  const std::string pattern =
      rule->pattern ? "Some(" + common::quoted_form(*rule->pattern) + ")" : std::string("None");
  return "Some((" + common::quoted_form(rule->prefix) + ", " + pattern + "))";
}

// Puts the pattern's separators back around the mapped characters. Separators after the last
// mapped character are left off; mapped characters beyond the pattern are appended.
std::u32string lay_out(std::u32string_view mapped, std::u32string_view pattern) {
  std::u32string out;
  std::size_t next = 0;
  for (char32_t p : pattern) {
    if (sort::is_separator(p)) {
      out.push_back(p);
    } else if (next < mapped.size()) {
      out.push_back(mapped[next++]);
    } else {
      break;
    }
  }
  out.append(mapped.substr(next));
  return out;
}

}  // namespace

std::string correct_text(std::string_view text, std::span<const config::SortRule> rules) {
  const std::string cleaned = sort::normalize_text(text);
  const std::string upper_text = sort::upper_case(cleaned);
  if (upper_text.empty()) return {};
  if (log::enabled()) {
    log::info(log_target, "[OCR補正] raw=" + common::quoted_form(text) +
                              ", cleaned=" + common::quoted_form(cleaned) +
                              ", upper=" + common::quoted_form(upper_text));
  }

  const std::u32string upper = common::to_code_points(upper_text);
  const std::optional<Candidate> best = closest_rule(upper, rules);
  const config::SortRule* accepted = best && close_enough(*best) ? best->rule : nullptr;
  if (log::enabled()) log::info(log_target, "[OCR補正] best_rule=" + describe(accepted));

  if (!accepted || !accepted->pattern) return upper_text;

  const std::u32string pattern = common::to_code_points(*accepted->pattern);
  const std::u32string positions = common::to_code_points(sort::normalize_text(*accepted->pattern));
  std::u32string mapped = upper;
  for (std::size_t j = 0; j < mapped.size() && j < positions.size(); ++j) {
    mapped[j] = map_char(mapped[j], positions[j]);
  }
  return common::to_utf8(lay_out(mapped, pattern));
}

}  // namespace mervane::correction
