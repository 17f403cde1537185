/*
 * Orders and classifies pages by their drawing numbers under a list of sort rules. The work sits
 * in three functions that take the rules as an argument and touch no files. A second layer loads
 * the configuration and passes its rules on, and the command adapters wrap that layer, turning
 * arguments into pairs and results into JSON text. Nothing is kept between calls.
 */
#include "lib/rule_commands.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "config/settings_file.hpp"
#include "sort/page_sort_key.hpp"
#include "sort/rule_match.hpp"

namespace mervane::lib {

std::vector<std::uint64_t> sort_pages_by_rules(std::span<const SortPagesEntry> pages,
                                               std::span<const config::SortRule> rules) {
  std::vector<PageSortEntry> entries;
  entries.reserve(pages.size());
  for (const auto& [index, number] : pages) {
    if (!number) {
      // One above the key of an unmatched page, so unnumbered pages come last: with 3 rules,
      // matched pages get 0 to 2, unmatched ones 3, unnumbered ones 4.
      entries.push_back({index, rules.size() + 1, sort::no_number});
      continue;
    }
    const sort::SortKey key = sort::page_sort_key(*number, rules);
    entries.push_back({index, key.group, key.number});
  }
  // Needs a stable sort, as pages with the same group and number must keep the order they were
  // sent in. Keys (1,5), (0,9), (1,2) end up as (0,9), (1,2), (1,5).
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.rule_key != b.rule_key ? a.rule_key < b.rule_key : a.number < b.number;
  });
  std::vector<std::uint64_t> order;
  order.reserve(entries.size());
  // Hands back the index the caller sent, not the entry's place in the input.
  for (const auto& entry : entries) order.push_back(entry.page_index);
  return order;
}

std::vector<std::string> unclassified_pages(std::span<const PageIdEntry> pages,
                                            std::span<const config::SortRule> rules) {
  std::vector<std::string> ids;
  for (const auto& [id, number] : pages) {
    // The test for a missing number must come first, since the match dereferences it.
    if (!number || !sort::match_rule(*number, rules).matched) ids.push_back(id);
  }
  return ids;
}

std::vector<std::pair<std::string, std::optional<std::uint64_t>>> page_rule_matches(
    std::span<const PageIdEntry> pages, std::span<const config::SortRule> rules) {
  std::vector<std::pair<std::string, std::optional<std::uint64_t>>> matches;
  matches.reserve(pages.size());
  for (const auto& [id, number] : pages) {
    // Stays empty both without a number and without a match, so the result does not tell the two
    // apart.
    std::optional<std::uint64_t> position;
    if (number) {
      const sort::RuleMatch match = sort::match_rule(*number, rules);
      if (match.matched) position = match.index;
    }
    matches.emplace_back(id, position);
  }
  return matches;
}

std::vector<std::uint64_t> sort_pages(std::span<const SortPagesEntry> pages) {
  // Loading inside the call expression keeps a config returned by value alive while the span over
  // its rules is in use.
  return sort_pages_by_rules(pages, config::load_config().sort_rules);
}

std::vector<std::string> check_unclassified(std::span<const PageIdEntry> pages) {
  return unclassified_pages(pages, config::load_config().sort_rules);
}

std::vector<std::pair<std::string, std::optional<std::uint64_t>>> get_page_rule_matches(
    std::span<const PageIdEntry> pages) {
  return page_rule_matches(pages, config::load_config().sort_rules);
}

shell::CommandResult sort_pages_command(const CommandArgs& args, shell::AppHandle&) {
  return nlohmann::json(sort_pages(args.index_text_pairs("pages"))).dump();
}

shell::CommandResult check_unclassified_command(const CommandArgs& args, shell::AppHandle&) {
  return nlohmann::json(check_unclassified(args.text_text_pairs("pages"))).dump();
}

shell::CommandResult get_page_rule_matches_command(const CommandArgs& args, shell::AppHandle&) {
  auto reply = nlohmann::json::array();
  for (auto& [id, position] : get_page_rule_matches(args.text_text_pairs("pages"))) {
    // Each page becomes a two-element array, such as ["p1",0] or ["p2",null]; with no pages the
    // reply is [].
    reply.push_back({id, position ? nlohmann::json(*position) : nlohmann::json(nullptr)});
  }
  return reply.dump();
}

}  // namespace mervane::lib
