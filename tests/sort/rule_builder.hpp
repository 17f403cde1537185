// Builds SortRule values in tests: Rule("AB").sub("c").suffix("01+").pattern("@@-###").
#pragma once

#include <string>

#include "config/records.hpp"

namespace mervane::testing {

// Each setter returns the same object, so calls chain in any order; fields left unset keep
// SortRule's defaults, except the label, which is "L" throughout.
class Rule {
 public:
  explicit Rule(std::string prefix) {
    rule_.prefix = std::move(prefix);
    rule_.label = "L";
  }
  Rule& sub(std::string s) {
    rule_.sub = std::move(s);
    return *this;
  }
  Rule& suffix(std::string f) {
    rule_.suffix_filter = std::move(f);
    return *this;
  }
  Rule& pattern(std::string p) {
    rule_.pattern = std::move(p);
    return *this;
  }
  // Hands out a copy, so a temporary builder may end afterwards.
  operator config::SortRule() const { return rule_; }  // NOLINT: implicit on purpose

 private:
  config::SortRule rule_;
};

}  // namespace mervane::testing
