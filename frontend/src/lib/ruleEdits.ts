// Edits of the rule editor's local list, before the list is saved.
import type { SortRule } from "../types/config";

export type RuleTextField = "prefix" | "sub" | "suffix_filter" | "label" | "pattern";

export const newRule = (): SortRule => ({
  prefix: "",
  sub: null,
  suffix_filter: null,
  label: "新規ルール",
  pattern: "",
});

/** Prefixes are stored upper-cased; an emptied optional condition is no condition (null). */
export function updateRule(rule: SortRule, field: RuleTextField, value: string): SortRule {
  switch (field) {
    case "prefix":
      return { ...rule, prefix: value.toUpperCase() };
    case "sub":
    case "suffix_filter":
      return { ...rule, [field]: value === "" ? null : value };
    case "label":
    case "pattern":
      return { ...rule, [field]: value };
  }
}

/** How many pages each rule index matches, as the native side classified them. */
export function matchCounts(pageRuleMap: ReadonlyMap<string, number | null>): Map<number, number> {
  const counts = new Map<number, number>();
  for (const index of pageRuleMap.values()) {
    if (index !== null) counts.set(index, (counts.get(index) ?? 0) + 1);
  }
  return counts;
}
