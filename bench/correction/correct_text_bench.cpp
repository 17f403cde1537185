// correct_text on a long recognised text against a large rule list: every rule's distance is
// computed, and the last rule is the one that fits, so its pattern is laid over the whole text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "config/records.hpp"
#include "correction/correct_text.hpp"
#include "log/log.hpp"

namespace {

using mervane::config::SortRule;

std::string long_text(std::size_t characters) {
  static const std::vector<std::string> alphabet = {"A", "B", "O", "l",  "8", "1",  "5", "-",
                                                    " ", "Z", "s", "図", "ß", "Ａ", "2", "0"};
  std::mt19937 rng(10000);
  std::string text = "KQ-";
  for (std::size_t n = 3; n < characters; ++n) text += alphabet[rng() % alphabet.size()];
  return text;
}

std::vector<SortRule> many_rules(std::size_t count) {
  std::mt19937 rng(200);
  std::vector<SortRule> rules;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    SortRule rule;
    for (std::size_t n = 2 + rng() % 7; n > 0; --n)
      rule.prefix += static_cast<char>('A' + rng() % 26);
    if (i % 3 == 0) rule.sub = std::string(1, static_cast<char>('0' + rng() % 10));
    rule.label = "group";
    rule.pattern = "@@-####-@@";
    // Starting with K would let a rule come close to the text, which should fit the last rule only.
    if (rule.prefix[0] == 'K') rule.prefix[0] = 'M';
    rules.push_back(rule);
  }
  SortRule fitting;
  fitting.prefix = "KQ";
  fitting.label = "group";
  fitting.pattern = "@@-####-@@-" + std::string(9980, '*');
  rules.push_back(fitting);
  return rules;
}

void run(benchmark::State& state) {
  const std::string text = long_text(10000);
  const std::vector<SortRule> rules = many_rules(200);
  for (auto _ : state) benchmark::DoNotOptimize(mervane::correction::correct_text(text, rules));
}

void CorrectText_10000Chars_200Rules(benchmark::State& state) {
  run(state);
}

// The same with logging switched on: both information lines are formatted and written.
void CorrectText_10000Chars_200Rules_Logging(benchmark::State& state) {
  const int sink = mervane::log::add_sink([](const std::string&) {});
  run(state);
  mervane::log::remove_sink(sink);
}

}  // namespace

BENCHMARK(CorrectText_10000Chars_200Rules)->Unit(benchmark::kMicrosecond);
BENCHMARK(CorrectText_10000Chars_200Rules_Logging)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
