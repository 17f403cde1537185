// Runs of consecutive visible entries that matched the same sort rule. Grouping shows runs; it
// never reorders, so pages of one rule that are apart form separate groups.
import type { AppConfig } from "../types/config";
import type { PageEntry } from "../types/page";

export interface RuleGroup {
  /** Index into `AppConfig.sort_rules`, or null for pages that matched no rule. */
  ruleIndex: number | null;
  label: string;
  /** Position of the run's first entry in the visible list. */
  startIdx: number;
  count: number;
}

export const UNCLASSIFIED_LABEL = "未分類";

/** The label a view shows for a rule index; before the settings load every page is unclassified. */
export function ruleGroupLabel(ruleIndex: number | null, config: AppConfig | null): string {
  if (ruleIndex === null || config === null) return UNCLASSIFIED_LABEL;
  const label = config.sort_rules[ruleIndex]?.label ?? "";
  return label === "" ? `ルール ${ruleIndex + 1}` : label;
}

export function buildRuleGroups(
  visible: readonly PageEntry[],
  pageRuleMap: ReadonlyMap<string, number | null>,
  config: AppConfig | null,
): RuleGroup[] {
  const groups: RuleGroup[] = [];
  let current: RuleGroup | undefined;
  visible.forEach((page, position) => {
    const ruleIndex = pageRuleMap.get(page.id) ?? null;
    if (current !== undefined && current.ruleIndex === ruleIndex) {
      current.count += 1;
      return;
    }
    current = { ruleIndex, label: ruleGroupLabel(ruleIndex, config), startIdx: position, count: 1 };
    groups.push(current);
  });
  return groups;
}

/** The matched rule's own label for the table's "ルール" column; null when there is none. */
export function matchedRuleLabel(
  pageId: string,
  pageRuleMap: ReadonlyMap<string, number | null>,
  config: AppConfig | null,
): string | null {
  const ruleIndex = pageRuleMap.get(pageId);
  if (ruleIndex == null || config === null) return null;
  const label = config.sort_rules[ruleIndex]?.label;
  return label ? label : null;
}
