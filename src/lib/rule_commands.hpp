// The page's three questions about its page list: which rule claims each page, which pages no rule
// claims, and in which order the pages belong. Each call reads the rules from the settings file
// afresh, so a rule saved a moment ago takes effect at the next call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "config/records.hpp"
#include "lib/command_body.hpp"

namespace mervane::lib {

// (list position, drawing number or none), as the page sends them to `sort_pages`.
using SortPagesEntry = std::pair<std::uint64_t, std::optional<std::string>>;
// (page id, drawing number or none), as the page sends them to the two rule queries.
using PageIdEntry = std::pair<std::string, std::optional<std::string>>;

// The key one page sorts by: the matching rule's position (rules.size() when none matches,
// rules.size() + 1 without a drawing number), then its number (no number last).
struct PageSortEntry {
  std::uint64_t page_index = 0;
  std::uint64_t rule_key = 0;
  std::uint32_t number = 0;
};

// The page indices in their new order: by rule key, then number, equal entries as sent.
std::vector<std::uint64_t> sort_pages_by_rules(std::span<const SortPagesEntry> pages,
                                               std::span<const config::SortRule> rules);
// The ids, in input order, whose drawing number is missing or claimed by no rule.
std::vector<std::string> unclassified_pages(std::span<const PageIdEntry> pages,
                                            std::span<const config::SortRule> rules);
// Each id with the position of the rule that claims it, or none.
std::vector<std::pair<std::string, std::optional<std::uint64_t>>> page_rule_matches(
    std::span<const PageIdEntry> pages, std::span<const config::SortRule> rules);

// The command bodies: the functions above over the rules of the settings file.
std::vector<std::uint64_t> sort_pages(std::span<const SortPagesEntry> pages);
std::vector<std::string> check_unclassified(std::span<const PageIdEntry> pages);
std::vector<std::pair<std::string, std::optional<std::uint64_t>>> get_page_rule_matches(
    std::span<const PageIdEntry> pages);

// The dispatcher's adapters: arguments in, compact JSON out.
shell::CommandResult sort_pages_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult check_unclassified_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult get_page_rule_matches_command(const CommandArgs& args, shell::AppHandle& app);

}  // namespace mervane::lib
