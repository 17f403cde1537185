import { describe, expect, it } from "vitest";
import { makeConfig } from "../test/config";
import type { AppConfig } from "../types/config";
import { makePages } from "../test/pages";
import { buildRuleGroups, matchedRuleLabel, type RuleGroup } from "./ruleGroups";

const config = makeConfig(["A", "B", ""]);

function groupsOf(rules: (number | null | undefined)[], settings: AppConfig | null = config) {
  const pages = makePages(rules.length);
  const map = new Map<string, number | null>();
  rules.forEach((rule, i) => rule !== undefined && map.set((pages[i] as { id: string }).id, rule));
  return buildRuleGroups(pages, map, settings).map(({ ruleIndex, label, startIdx, count }: RuleGroup) => [
    ruleIndex,
    label,
    startIdx,
    count,
  ]);
}

describe("buildRuleGroups", () => {
  it.each<[string, (number | null | undefined)[], unknown[]]>([
    ["no pages, no groups", [], []],
    [
      "runs, not rules: A, A, B, A gives three groups",
      [0, 0, 1, 0],
      [
        [0, "A", 0, 2],
        [1, "B", 2, 1],
        [0, "A", 3, 1],
      ],
    ],
    ["an empty label names the rule by its number", [2, 2], [[2, "ルール 3", 0, 2]]],
    ["a rule that no longer exists", [9], [[9, "ルール 10", 0, 1]]],
    [
      "no match and a missing value are both unclassified",
      [null, undefined, 1],
      [
        [null, "未分類", 0, 2],
        [1, "B", 2, 1],
      ],
    ],
  ])("%s", (_, rules, expected) => {
    expect(groupsOf(rules)).toEqual(expected);
  });

  it("before the settings load every page is unclassified, under its rule index", () => {
    expect(groupsOf([0, 0, 1], null)).toEqual([
      [0, "未分類", 0, 2],
      [1, "未分類", 2, 1],
    ]);
  });
});

describe("matchedRuleLabel", () => {
  it.each<[number | null | undefined, string | null]>([
    [0, "A"],
    [2, null],
    [null, null],
    [undefined, null],
    [5, null],
  ])("rule %s gives %s", (rule, expected) => {
    const map = new Map<string, number | null>();
    if (rule !== undefined) map.set("p", rule);
    expect(matchedRuleLabel("p", map, config)).toBe(expected);
  });
});
