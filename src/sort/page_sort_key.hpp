// The key by which pages are sorted: first the group (the position of the rule the drawing number
// matches), then the number the drawing number ends with.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "config/records.hpp"

namespace mervane::sort {

// Stands for "no usable number": no digit at all, or a number too large for 32 bits.
inline constexpr std::uint32_t no_number = 0xFFFFFFFF;

struct SortKey {
  std::size_t group = 0;     // RuleMatch::index
  std::uint32_t number = 0;  // the last run of ASCII digits, or no_number

  auto operator<=>(const SortKey&) const = default;
};

SortKey page_sort_key(std::string_view text, std::span<const config::SortRule> rules);

}  // namespace mervane::sort
