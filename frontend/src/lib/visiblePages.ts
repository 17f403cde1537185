// The entries of the main list that the views show: the unclassified filter, then the search over
// drawing numbers and the labels of the matched rules. Positions in this list give the sequence
// numbers; selection and page operations keep working on the whole list.
import type { AppConfig } from "../types/config";
import type { PageEntry } from "../types/page";

export interface VisiblePagesFilter {
  showUnclassifiedOnly: boolean;
  unclassifiedIds: ReadonlySet<string>;
  searchQuery: string;
  pageRuleMap: ReadonlyMap<string, number | null>;
  config: AppConfig | null;
}

export function getVisiblePages(pages: readonly PageEntry[], filter: VisiblePagesFilter): PageEntry[] {
  const { showUnclassifiedOnly, unclassifiedIds, pageRuleMap, config } = filter;
  const query = filter.searchQuery.trim().toLowerCase();
  const matchesSearch = (page: PageEntry) => {
    if (page.drawingNumber?.toLowerCase().includes(query)) return true;
    const ruleIndex = pageRuleMap.get(page.id);
    if (ruleIndex == null || config === null) return false;
    const label = config.sort_rules[ruleIndex]?.label;
    return label !== undefined && label.toLowerCase().includes(query);
  };
  return pages.filter(
    (page) => (!showUnclassifiedOnly || unclassifiedIds.has(page.id)) && (query === "" || matchesSearch(page)),
  );
}
