import { describe, expect, it } from "vitest";
import { makeConfig } from "../test/config";
import { makePages } from "../test/pages";
import { getVisiblePages, type VisiblePagesFilter } from "./visiblePages";

// Pages 0..4 with drawing numbers; pages 3 and 4 matched rule 1 ("Structure A-1 / 構造").
const drawingNumbers = ["A-101", "a-102", "B-201", null, "C-9"];
const pages = makePages(5).map((page, i) => ({ ...page, drawingNumber: drawingNumbers[i] ?? null }));
const id = (i: number) => `/d/set.pdf-${i}`;
const pageRuleMap = new Map<string, number | null>([
  [id(0), 0],
  [id(1), 0],
  [id(2), null],
  [id(3), 1],
  [id(4), 1],
]);
const config = makeConfig(["Arch", "Structure A-1 / 構造"]);
const base: VisiblePagesFilter = {
  showUnclassifiedOnly: false,
  unclassifiedIds: new Set([id(2), id(3)]),
  searchQuery: "",
  pageRuleMap,
  config,
};

describe("getVisiblePages", () => {
  it.each<[string, Partial<VisiblePagesFilter>, number[]]>([
    ["no filter, no search: the whole list", {}, [0, 1, 2, 3, 4]],
    ["search in any case, also in rule labels", { searchQuery: "a-1" }, [0, 1, 3, 4]],
    ["leading and trailing spaces ignored", { searchQuery: "  b-2 " }, [2]],
    ["spaces only filter nothing", { searchQuery: "   " }, [0, 1, 2, 3, 4]],
    ["Japanese rule label", { searchQuery: "構造" }, [3, 4]],
    ["rule labels unknown before the settings load", { searchQuery: "構造", config: null }, []],
    ["a rule index beyond the rules matches nothing", { searchQuery: "zz", pageRuleMap: new Map([[id(0), 7]]) }, []],
    ["unclassified filter", { showUnclassifiedOnly: true }, [2, 3]],
    ["filter and search together", { showUnclassifiedOnly: true, searchQuery: "struct" }, [3]],
  ])("%s", (_, change, expected) => {
    const visible = getVisiblePages(pages, { ...base, ...change });
    expect(visible.map((page) => page.pageIndex)).toEqual(expected);
  });

  it("sequence numbers count the shown entries, not list positions", () => {
    const visible = getVisiblePages(pages, { ...base, showUnclassifiedOnly: true, searchQuery: "" });
    const withSearch = getVisiblePages(pages, { ...base, searchQuery: "c-" });
    expect(visible.map((page, position) => [page.pageIndex, position + 1])).toEqual([
      [2, 1],
      [3, 2],
    ]);
    expect(withSearch.map((page, position) => [page.pageIndex, position + 1])).toEqual([[4, 1]]);
  });
});
